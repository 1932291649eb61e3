// The shared list, dialog-item and window helpers on real widgets.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>
#include <climits>
#include <clocale>
#include <sstream>

#include "draw/recording_dc.h"
#include "gui/framework/dialog_helpers.h"
#include "gui/drawing/icons.h"
#include "gui/framework/list_helpers.h"
#include "gui/drawing/qt_dc.h"
#include "gui_test_util.h"
#include "draw/drawing_objects.h"

namespace {

QByteArray Bytes(const std::string& s) { return QByteArray::fromStdString(s); }

QPair<int, int> Selection(QListWidget* list) {
  int first = 99, count = 99;
  GetSimpleListSelection(list, first, count);
  return {first, count};
}

void Fill(QListWidget* list, int n) {
  for (int i = 0; i < n; ++i) AppendSimpleListItem(list, "Item " + std::to_string(i), i * 10);
}

// What a RecordingDc saw, replayed onto pixels, so tests ask what ends up
// where rather than which calls put it there. Knows the few operations
// list rows use; outlines are one pixel wide.
struct Replay {
  struct Text {
    int x, y;
    QRgb color;
    std::string text;
  };
  struct Icon {
    int x, y, id;
  };
  QImage image;
  std::vector<Text> texts;
  std::vector<Icon> icons;
  std::vector<std::string> unknown;
};

constexpr QRgb kUntouched = 0xFFFF00FF;

QRgb Rgb(const std::string& hex) { return 0xFF000000u | std::stoul(hex.substr(1), nullptr, 16); }
QRgb Rgb(Color c) { return qRgb(c.r, c.g, c.b); }

Replay ReplayOps(const std::vector<std::string>& ops, int width, int height) {
  Replay out;
  out.image = QImage(width, height, QImage::Format_RGB32);
  out.image.fill(kUntouched);
  auto plot = [&](int x, int y, QRgb c) {
    if (x >= 0 && y >= 0 && x < width && y < height) out.image.setPixel(x, y, c);
  };
  auto fill = [&](int l, int t, int r, int b, QRgb c) {
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) plot(x, y, c);
  };
  QRgb pen = 0xFF000000, brush = 0xFFFFFFFF, text = 0xFF000000;
  int px = 0, py = 0;
  for (const std::string& op : ops) {
    std::istringstream in(op);
    std::string name, hex;
    in >> name;
    if (name == "Pen") {
      in >> hex;
      pen = Rgb(hex);
    } else if (name == "Brush") {
      in >> hex;
      brush = Rgb(hex);
    } else if (name == "TextColor") {
      in >> hex;
      text = Rgb(hex);
    } else if (name == "FillRect") {
      int l, t, r, b;
      in >> l >> t >> r >> b >> hex;
      fill(l, t, r, b, Rgb(hex));
    } else if (name == "Rectangle") {  // right and bottom excluded
      int l, t, r, b;
      in >> l >> t >> r >> b;
      fill(l, t, r - 1, b - 1, pen);
      fill(l + 1, t + 1, r - 2, b - 2, brush);
    } else if (name == "MoveTo") {
      in >> px >> py;
    } else if (name == "LineTo") {  // straight lines only, end point excluded
      int x, y;
      in >> x >> y;
      for (int i = px, j = py; i != x || j != y; i += (x > i) - (x < i), j += (y > j) - (y < j))
        plot(i, j, pen);
      px = x, py = y;
    } else if (name == "TextOut") {
      Replay::Text t{0, 0, text, {}};
      in >> t.x >> t.y;
      in.get();
      std::getline(in, t.text);
      out.texts.push_back(t);
    } else if (name == "DrawIcon") {
      Replay::Icon i{};
      in >> i.x >> i.y >> i.id;
      out.icons.push_back(i);
    } else if (name != "Font" && name != "Transparent" && name != "Opaque" &&
               name != "BackColor") {
      out.unknown.push_back(op);
    }
  }
  return out;
}

}  // namespace

class HelpersTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { CreateDrawingObjects(); }

  void simpleListKeepsTextsAndValues() {
    QListWidget list;
    const struct {
      const char* text;
      int32_t value;
    } rows[] = {{"Temp\xE9rature", 7}, {"\x80 per run", -1}, {"Most", INT32_MAX},
                {"Least", INT32_MIN}, {"Again", 7}};
    for (int i = 0; i < 5; ++i) QCOMPARE(AppendSimpleListItem(&list, rows[i].text, rows[i].value), i);
    QCOMPARE(GetSimpleListLength(&list), 5);
    // Shown as Unicode, read back as the same Windows-1252 bytes.
    QCOMPARE(list.item(0)->text(), QString::fromUtf8("Température"));
    QCOMPARE(list.item(1)->text(), QString::fromUtf8("€ per run"));
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(Bytes(GetSimpleListItemText(&list, i)), QByteArray(rows[i].text));
      QCOMPARE(GetSimpleListItemValue(&list, i), rows[i].value);
    }
    QCOMPARE(GetSimpleListItemIndex(&list, INT32_MIN), 3);
    QCOMPARE(GetSimpleListItemIndex(&list, 7), 0);  // the first of equal values
    QCOMPARE(GetSimpleListItemIndex(&list, 8), -1);

    SetSimpleListItemValue(&list, 2, 8);
    QCOMPARE(GetSimpleListItemIndex(&list, 8), 2);
    QCOMPARE(GetSimpleListItemIndex(&list, INT32_MAX), -1);

    DeleteSimpleListItem(&list, 0);
    QCOMPARE(GetSimpleListLength(&list), 4);
    QCOMPARE(GetSimpleListItemIndex(&list, -1), 0);
    QCOMPARE(GetSimpleListItemIndex(&list, 7), 3);
    QCOMPARE(Bytes(GetSimpleListItemText(&list, 0)), QByteArray("\x80 per run"));

    // Off the end answers nothing rather than crashing.
    QCOMPARE(Bytes(GetSimpleListItemText(&list, 4)), QByteArray());
    QCOMPARE(GetSimpleListItemValue(&list, -1), 0);
    DeleteSimpleListItem(&list, 9);
    QCOMPARE(GetSimpleListLength(&list), 4);

    EmptySimpleList(&list);
    QCOMPARE(GetSimpleListLength(&list), 0);
    QCOMPARE(GetSimpleListItemIndex(&list, -1), -1);
  }

  void multipleChoiceSelection_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("multi") << int(QAbstractItemView::MultiSelection);
    QTest::newRow("extended") << int(QAbstractItemView::ExtendedSelection);
  }
  void multipleChoiceSelection() {
    QFETCH(int, mode);
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::SelectionMode(mode));
    Fill(&list, 5);
    QCOMPARE(Selection(&list), qMakePair(-1, 0));

    SelectSimpleListItem(&list, 3, true);
    SelectSimpleListItem(&list, 1, true);
    QCOMPARE(Selection(&list), qMakePair(1, 2));
    QVERIFY(SimpleListItemSelected(&list, 3));
    QVERIFY(!SimpleListItemSelected(&list, 2));

    SelectSimpleListItem(&list, 1, false);
    QCOMPARE(Selection(&list), qMakePair(3, 1));
    SelectSimpleListItem(&list, -1, true);
    QCOMPARE(Selection(&list), qMakePair(0, 5));
    SelectSimpleListItem(&list, -1, false);
    QCOMPARE(Selection(&list), qMakePair(-1, 0));
  }

  void singleChoiceAnswersTheCurrentItem() {
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    QCOMPARE(Selection(&list), qMakePair(-1, 0));  // empty
    Fill(&list, 5);
    QCOMPARE(Selection(&list), qMakePair(-1, 0));

    SelectSimpleListItem(&list, 2, true);
    SelectSimpleListItem(&list, 4, true);  // replaces the choice
    QCOMPARE(Selection(&list), qMakePair(4, 1));
    QVERIFY(!SimpleListItemSelected(&list, 2));

    list.setCurrentRow(1);  // as the arrow keys do
    QCOMPARE(Selection(&list), qMakePair(1, 1));
    SelectSimpleListItem(&list, 1, false);
    QCOMPARE(Selection(&list), qMakePair(-1, 0));
  }

  void showingAnItemScrollsItIntoView() {
    QListWidget list;
    Fill(&list, 100);
    list.resize(160, 80);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto visible = [&](int i) {
      return list.viewport()->rect().intersects(list.visualItemRect(list.item(i)));
    };
    QVERIFY(!visible(70));
    ShowSimpleListItem(&list, 70);
    QVERIFY(visible(70));

    QVERIFY(!visible(5));
    GoToDataListItem(&list, 5);
    QVERIFY(visible(5));
    QCOMPARE(list.currentRow(), 5);
    QVERIFY(list.item(5)->isSelected());
  }

  void iconListKeepsIconAndValue() {
    QListWidget list;
    QCOMPARE(AppendIconListItem(&list, 408, -2, "Motion"), 0);
    QCOMPARE(AppendIconListItem(&list, 999, 32767, "Light"), 1);
    int icon = 0;
    int16_t value = 0;
    QVERIFY(GetIconListItemData(&list, 1, icon, value));
    QCOMPARE(icon, 999);
    QCOMPARE(value, int16_t(32767));
    QVERIFY(GetIconListItemData(&list, 0, icon, value));
    QCOMPARE(icon, 408);
    QCOMPARE(value, int16_t(-2));
    QVERIFY(!GetIconListItemData(&list, 2, icon, value));
    QCOMPARE(list.item(0)->text(), QString("Motion"));
    QCOMPARE(!list.item(0)->icon().isNull(), HasIcon(408));
  }

  void dataListKeepsValuesAndPaintsItsRows() {
    QListWidget list;
    QCOMPARE(AppendDataListItem(&list, "Run 1", 1001, 3), 0);
    QAbstractItemDelegate* delegate = list.itemDelegate();
    QVERIFY(qobject_cast<DataListDelegate*>(delegate));
    QCOMPARE(AppendDataListItem(&list, "Cache", -70000, 408), 1);
    QCOMPARE(list.itemDelegate(), delegate);  // installed once

    int32_t value = 0;
    int16_t marker = 0;
    QVERIFY(GetDataListItem(&list, 1, value, marker));
    QCOMPARE(value, -70000);
    QCOMPARE(marker, int16_t(408));
    QCOMPARE(GetDataListItemIndex(&list, 1001), 0);
    SetDataListItem(&list, 0, 1002, 5);
    QVERIFY(GetDataListItem(&list, 0, value, marker));
    QCOMPARE(value, 1002);
    QCOMPARE(marker, int16_t(5));
    QCOMPARE(GetDataListItemIndex(&list, 1001), -1);
    QVERIFY(!GetDataListItem(&list, 2, value, marker));

    // Through the delegate on screen: row 0's marker shows run colour 5.
    list.resize(220, 120);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QImage shot = list.viewport()->grab().toImage();
    QRect row = list.visualItemRect(list.item(0));
    QCOMPARE(shot.pixel(row.right() - 21 + 8, row.center().y()), Rgb(gTheRunColors[5]));
    QCOMPARE(shot.pixel(row.right() - 30, row.center().y()), Rgb(gPanelLightColor));
    SaveScreenshot(&list, "helpers_data_list");
  }

  void dataListRowDrawing_data() {
    QTest::addColumn<int>("marker");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("runColor");  // -1: an icon
    QTest::newRow("colour 3") << 3 << false << 3;
    QTest::newRow("colour 3 selected") << 3 << true << 3;
    QTest::newRow("colour 14 wraps to 3") << 14 << false << 3;
    QTest::newRow("100 is still a colour") << 100 << false << 100 % kRunColorCount;
    QTest::newRow("icon 408") << 408 << false << -1;
    QTest::newRow("icon 408 selected") << 408 << true << -1;
    QTest::newRow("101 is an icon") << 101 << true << -1;
  }
  void dataListRowDrawing() {
    QFETCH(int, marker);
    QFETCH(bool, selected);
    QFETCH(int, runColor);
    const Rect row{10, 20, 209, 39};  // 200 x 20
    RecordingDc dc;
    DrawDataListItem(dc, row, "Run 3", int16_t(marker), selected);
    Replay r = ReplayOps(dc.ops, 230, 50);
    QVERIFY2(r.unknown.empty(), r.unknown.empty() ? "" : r.unknown[0].c_str());

    const QRgb back = Rgb(selected ? gHiliteColor : gPanelLightColor);
    for (QPoint p : {QPoint(10, 20), QPoint(209, 39), QPoint(100, 30)})
      QCOMPARE(r.image.pixel(p), back);
    QCOMPARE(r.image.pixel(210, 30), kUntouched);
    QCOMPARE(r.image.pixel(10, 40), kUntouched);

    // The marker: 16 x 16, left edge at right - 21, rows 22 to 37.
    const int mx = 209 - 21, my = 22;
    for (QPoint p : {QPoint(mx - 1, 30), QPoint(mx + 16, 30), QPoint(mx + 8, my - 1),
                     QPoint(mx + 8, my + 16)})
      QCOMPARE(r.image.pixel(p), back);
    if (runColor >= 0) {
      QVERIFY(r.icons.empty());
      const QRgb black = qRgb(0, 0, 0), fill = Rgb(gTheRunColors[runColor]);
      for (QPoint p : {QPoint(mx, my), QPoint(mx + 15, my + 15), QPoint(mx, 30),
                       QPoint(mx + 15, 30), QPoint(mx + 8, my), QPoint(mx + 8, my + 15)})
        QCOMPARE(r.image.pixel(p), black);
      for (QPoint p : {QPoint(mx + 1, my + 1), QPoint(mx + 14, my + 14), QPoint(mx + 8, 30)})
        QCOMPARE(r.image.pixel(p), fill);
    } else {
      QCOMPARE(int(r.icons.size()), 1);
      QCOMPARE(r.icons[0].x, mx);
      QCOMPARE(r.icons[0].y, my);
      QCOMPARE(r.icons[0].id, marker);
      QCOMPARE(r.image.pixel(mx + 8, 30), back);
    }

    QCOMPARE(int(r.texts.size()), 1);
    const Replay::Text& t = r.texts[0];
    QCOMPARE(QByteArray::fromStdString(t.text), QByteArray("Run 3"));
    QCOMPARE(t.x, 13);
    QCOMPARE(t.color, selected ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const int above = t.y - row.top, below = row.bottom - (t.y + dc.font().height - 1);
    QVERIFY2(std::abs(above - below) <= 1, qPrintable(QString::number(t.y)));
  }

  void dataListRowCutsLongNamesBeforeTheMarker() {
    RecordingDc dc(6);
    const Rect row{0, 0, 119, 19};
    const std::string name = "A rather long name for one run";
    DrawDataListItem(dc, row, name.c_str(), 1, false);
    Replay r = ReplayOps(dc.ops, 130, 30);
    QCOMPARE(int(r.texts.size()), 1);
    const std::string& shown = r.texts[0].text;
    QVERIFY(!shown.empty());
    QCOMPARE(name.compare(0, shown.size(), shown), 0);
    QVERIFY(r.texts[0].x + dc.TextWidth(shown) <= 119 - 21);
  }

  void dialogItemsAreFoundByTheirId() {
    QDialog dialog;
    auto* box = new QGroupBox(&dialog);
    auto* check = new QCheckBox("Auto", box);
    check->setObjectName("1003");
    auto* bar = new QScrollBar(Qt::Horizontal, &dialog);
    bar->setObjectName("1004");
    auto* decoy = new QLabel(&dialog);
    decoy->setObjectName("10030");

    QCOMPARE(DialogItem(&dialog, 1003), check);  // inside a group box too
    QCOMPARE(DialogItem(&dialog, 1005), nullptr);
    QCOMPARE(DialogItem(nullptr, 1003), nullptr);

    QCOMPARE(ToggleDlgCheck(&dialog, 1003), true);
    QVERIFY(check->isChecked());
    QCOMPARE(ToggleDlgCheck(&dialog, 1003), false);
    QCOMPARE(ToggleDlgCheck(&dialog, 1004), false);  // not a button

    SetDlgItemRange(&dialog, 1004, -10, 40);
    SetDlgItemValue(&dialog, 1004, 25);
    QCOMPARE(GetDlgItemValue(&dialog, 1004), 25);
    SetDlgItemValue(&dialog, 1004, 90);
    QCOMPARE(GetDlgItemValue(&dialog, 1004), 40);
    QCOMPARE(GetDlgItemValue(&dialog, 1003), 0);

    DisableDItem(&dialog, 1003);
    QVERIFY(!check->isEnabled());
    QVERIFY(decoy->isEnabled());
    EnableDItem(&dialog, 1003);
    QVERIFY(check->isEnabled());
  }

  void dialogItemNumbersIgnoreTheLocale_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("german");
    QTest::addColumn<double>("expected");
    for (bool german : {false, true}) {
      const char* where = german ? " (de_DE)" : " (C)";
      auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(name + QString(where))); };
      row("exponent") << "edit" << "  2.5e3" << german << 2500.0;
      row("no number") << "edit" << "abc" << german << 0.0;
      row("comma is no decimal point") << "edit" << "2,5" << german << 2.0;
      row("label") << "label" << "-0.125 V" << german << -0.125;
      row("button") << "button" << "12" << german << 12.0;
      row("missing item") << "none" << "7" << german << 0.0;
    }
  }
  void dialogItemNumbersIgnoreTheLocale() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, german);
    QFETCH(double, expected);

    QDialog dialog;
    QWidget* item = nullptr;
    if (kind == "edit") item = new QLineEdit(text, &dialog);
    if (kind == "label") item = new QLabel(text, &dialog);
    if (kind == "button") item = new QPushButton(text, &dialog);
    if (item) item->setObjectName("1001");

    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (german) {
      if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) QSKIP("no de_DE.UTF-8 locale here");
      QCOMPARE(*std::localeconv()->decimal_point, ',');
    }
    const double got = GetDlgItemNumeric(&dialog, 1001);
    std::setlocale(LC_NUMERIC, before.c_str());
    QCOMPARE(got, expected);
  }

  void numericInputCoversTheNumber_data() {
    QTest::addColumn<QRect>("inclusive");  // left, top, right, bottom
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("60 x 18") << QRect(QPoint(40, 30), QPoint(99, 47)) << 2.5f << 2
                             << QRect(37, 27, 68, 20) << "2.50";
    QTest::newRow("at the corner") << QRect(QPoint(0, 0), QPoint(9, 9)) << -1234.56f << 1
                                   << QRect(-3, -3, 18, 12) << "-1234.6";
  }
  void numericInputCoversTheNumber() {
    QFETCH(QRect, inclusive);
    QFETCH(float, value);
    QFETCH(int, digits);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QWidget panel;
    panel.resize(300, 200);
    panel.show();
    QFont font("Arial");
    font.setPixelSize(13);
    const Rect r{int16_t(inclusive.left()), int16_t(inclusive.top()), int16_t(inclusive.right()),
                 int16_t(inclusive.bottom())};
    QLineEdit* edit = GetNumericInput(value, r, font, digits, 2045, &panel);
    QVERIFY(edit);
    QCOMPARE(edit->parentWidget(), &panel);
    QCOMPARE(DialogItem(&panel, 2045), edit);
    QCOMPARE(edit->geometry(), geometry);
    QCOMPARE(edit->text(), text);
    QCOMPARE(edit->selectedText(), text);
    QVERIFY(edit->hasFrame());
    QVERIFY(edit->isVisible());
    QCOMPARE(edit->font().pixelSize(), 13);
    QCOMPARE(panel.focusWidget(), edit);
  }

  void centerWindowInWindow_data() {
    QTest::addColumn<QRect>("other");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("even") << QRect(100, 50, 400, 300) << QSize(200, 100) << QPoint(200, 150);
    QTest::newRow("odd") << QRect(100, 50, 400, 300) << QSize(201, 101) << QPoint(199, 149);
    QTest::newRow("same") << QRect(100, 50, 400, 300) << QSize(400, 300) << QPoint(100, 50);
    QTest::newRow("larger") << QRect(100, 50, 400, 300) << QSize(600, 500) << QPoint(0, -50);
  }
  void centerWindowInWindow() {
    QFETCH(QRect, other);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QWidget desk;
    desk.resize(800, 600);
    auto* o = new QWidget(&desk);
    o->setGeometry(other);
    auto* w = new QWidget(&desk);
    w->setGeometry(QRect(QPoint(7, 9), size));
    CenterWindowInWindow(w, o);
    QCOMPARE(w->pos(), expected);
    QCOMPARE(w->size(), size);
  }

  void centerWindowInWindowAcrossParents() {
    // A dialog (top level) centred on a pane inside another window.
    QWidget host;
    host.setGeometry(100, 100, 400, 300);
    auto* pane = new QWidget(&host);
    pane->setGeometry(30, 40, 200, 100);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QWidget dialog;
    dialog.resize(100, 50);
    CenterWindowInWindow(&dialog, pane);
    const QPoint paneOnScreen = host.geometry().topLeft() + QPoint(30, 40);
    QCOMPARE(dialog.frameGeometry().topLeft(), paneOnScreen + QPoint(50, 25));
  }

  void windowInWindowPullsBackWhatSticksOut_data() {
    QTest::addColumn<QRect>("start");
    QTest::addColumn<QPoint>("expected");
    // Inside a 400 x 300 window at (100, 50).
    QTest::newRow("inside") << QRect(150, 60, 100, 50) << QPoint(150, 60);
    QTest::newRow("right and bottom") << QRect(450, 330, 100, 50) << QPoint(400, 300);
    QTest::newRow("left and top") << QRect(20, 10, 100, 50) << QPoint(100, 50);
    QTest::newRow("too wide keeps left") << QRect(300, 60, 500, 50) << QPoint(100, 60);
  }
  void windowInWindowPullsBackWhatSticksOut() {
    QFETCH(QRect, start);
    QFETCH(QPoint, expected);
    QWidget desk;
    desk.resize(900, 700);
    auto* o = new QWidget(&desk);
    o->setGeometry(100, 50, 400, 300);
    auto* w = new QWidget(&desk);
    w->setGeometry(start);
    WindowInWindow(w, o);
    QCOMPARE(w->pos(), expected);
  }

  void hidingTheTopDocumentBringsUpTheNext() {
    QMdiArea area;
    area.resize(600, 400);
    QWidget* docs[3];
    QMdiSubWindow* subs[3];
    for (int i = 0; i < 3; ++i) {
      docs[i] = new QWidget;
      subs[i] = area.addSubWindow(docs[i]);
      subs[i]->resize(200, 150);
    }
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    MakeNewTopWindow(docs[1]);
    QCOMPARE(area.activeSubWindow(), subs[1]);
    MakeNewTopWindow(docs[2]);
    QCOMPARE(area.activeSubWindow(), subs[2]);

    HideCurrentMakeNewTopWindow(docs[2]);
    QVERIFY(!subs[2]->isVisible());
    QCOMPARE(area.activeSubWindow(), subs[1]);  // the one most recently on top
    HideCurrentMakeNewTopWindow(docs[1]);
    QCOMPARE(area.activeSubWindow(), subs[0]);
    HideCurrentMakeNewTopWindow(docs[0]);
    QCOMPARE(area.activeSubWindow(), nullptr);
  }

  void screenBoundsAreInclusive() {
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const Rect b = GetScreenBounds();
    QCOMPARE(QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom)), avail);
    QVERIFY(GetMaxDisplayWidth() > 0 && GetMaxDisplayWidth() < avail.width());
    QVERIFY(GetMaxDisplayHeight() > 0 && GetMaxDisplayHeight() < avail.height());

    // Larger than the screen: the title bar stays reachable.
    QWidget big;
    big.resize(avail.width() + 300, avail.height() + 200);
    CenterWindowInScreen(&big);
    QCOMPARE(big.frameGeometry().topLeft(), avail.topLeft());
  }
};

QTEST_MAIN(HelpersTest)
#include "helpers_test.moc"
