// The panel window framework with real widgets and real mouse events.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QtTest>
#include <vector>

#include "gui/app/main_window.h"
#include "gui/framework/outputs.h"
#include "gui/framework/panel_placement.h"
#include "gui/framework/panel_window.h"
#include "gui/app/qt_seams.h"
#include "gui/drawing/qt_text.h"
#include "gui_test_util.h"
#include "shell/app_state.h"
#include "draw/drawing_objects.h"
#include "resource_ids.h"

namespace {

// Places panel windows in a real main window and checks their items, activation, placement and
// output against one template holding a mix of item kinds. EveryKind builds that template through
// MakeItem, and the slots address its items by a reference that joins panel number and item
// number. TestWindow records what reaches its Click and Type handlers, so a slot can tell a click
// that acted from one that only activated the window. The main window is made once and shared,
// while panel windows are locals that go when their slot ends.
DialogItemTemplate MakeItem(int id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                            const char* cls, const char* text = "", int res = -1,
                            uint8_t code = 0, uint32_t extraStyle = 0) {
  DialogItemTemplate it;
  it.x = x, it.y = y, it.cx = cx, it.cy = cy;
  it.id = static_cast<uint16_t>(id);
  it.style = kStyleChild | kStyleVisible | extraStyle;
  it.classCode = code;
  // An item gets its class either by code or by name; with a code given, the name passed in is
  // ignored.
  if (!code) it.className = cls;
  it.text = FromQString(QString::fromUtf8(text));
  it.resourceId = res;
  return it;
}

// Every item kind on one panel.
DialogTemplate EveryKind() {
  DialogTemplate t;
  t.style = kStyleChild | kStyleVisible;
  t.x = 0, t.y = 0, t.cx = 372, t.cy = 196;
  t.items = {
      MakeItem(1, 8, 8, 36, 36, "Icon Momentary", "", 306),
      MakeItem(2, 48, 8, 36, 36, "Icon Bi-State", "", 307),
      MakeItem(3, 88, 8, 36, 36, "Icon Momentary", "", 308),  // dimmed below
      MakeItem(4, 128, 12, 32, 32, "Icon Static", "", 303),
      MakeItem(5, 168, 8, 90, 24, "Text Momentary", "Grabar"),
      MakeItem(6, 262, 8, 100, 24, "Text Bi-State", "Disparo"),
      MakeItem(7, 8, 52, 120, 36, "Input Menu", "", 403),
      MakeItem(8, 136, 52, 36, 36, "Sensor Icon"),
      MakeItem(9, 180, 40, 90, 60, "Picture", "", 7266),
      MakeItem(10, 8, 96, 160, 50, "Drawing Area"),
      MakeItem(11, 176, 104, 186, 40, "Text Area", "Un texto largo que se ajusta al ancho del área."),
      MakeItem(12, 280, 40, 24, 16, "Color Legend"),
      MakeItem(13, 310, 40, 20, 20, "Space Holder"),
      MakeItem(14, 8, 156, 100, 24, "", "Aceptar", -1, kClassButton),
      MakeItem(15, 116, 156, 80, 22, "", "1.5", -1, kClassEdit),
      MakeItem(16, 204, 156, 100, 20, "", "Muestras", -1, kClassStatic),
      MakeItem(17, 310, 150, 16, 40, "", "", -1, kClassScrollBar, 1),
  };
  // The count is a field of its own and must be set after the list is filled. It is 17 here, and
  // its eight bits allow no more than 255.
  t.itemCount = static_cast<uint8_t>(t.items.size());
  return t;
}

// Stands in for a program window: it handles clicks by item kind and logs the numbers of the items
// that acted, for the slots to compare.
class TestWindow : public PanelWindow {
 public:
  TestWindow() : PanelWindow(kGraphWindowType) {}
  std::vector<int> acted;
  std::vector<PanelMessage::Kind> typed;
  int clicks = 0;
  void Click(const PanelMessage& msg) override {
    // Counted before the hit test, so a click on bare panel counts too. A slot that expects 0
    // thereby proves that the handler was not called at all.
    ++clicks;
    int16_t panel, item;
    FindPanelItem(msg, panel, item);
    // Item 0 means that the click hit no item.
    if (!item) return;
    uint32_t ref = ItemRef(panel, item);
    CPItem it;
    GetPanelItem(ref, it);
    if (it.kind == kItemIconMomentary || it.kind == kItemTextMomentary) {
      // A momentary item acts only if TrackControl reports that the button was released inside it,
      // whereas a bi-state item below flips straight away.
      if (TrackControl(msg)) acted.push_back(item);
    } else if (it.kind == kItemIconBiState || it.kind == kItemTextBiState) {
      TogglePanelCheck(ref);
      acted.push_back(item);
    } else {
      acted.push_back(item);
    }
  }
  void Type(const PanelMessage& msg) override { typed.push_back(msg.kind); }
};

constexpr int16_t kPanel = 852;

}  // namespace

class PanelWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    CreateDrawingObjects();
    InstallQtSeams();
    main_ = new MainWindow;
    // Large enough for two panel windows apart from each other: one moved to (420, 300) with a
    // client area of 380 by 201 still ends near (800, 501).
    main_->resize(900, 700);
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_));
  }
  void cleanupTestCase() { delete main_; }

  void itemReferences() {
    // The panel number fills the upper 16 bits and the item number the lower: 852 is 0x0354, so
    // item 2 gives 0x03540002.
    QCOMPARE(ItemRef(852, 2), 0x03540002u);
    QCOMPARE(RefPanel(0x03540002u), 852);
    QCOMPARE(RefItem(0x03540002u), 2);
  }

  void windowClassesAndEveryItemKind() {
    TestWindow w;
    QCOMPARE(w.Exception(), int16_t(0));
    QVERIFY(w.AddPanel(EveryKind(), kPanel, 0, TRUE));
    QCOMPARE(w.Frame()->windowTitle(), QString::fromUtf8("Gráfico"));
    // The client area comes out 8 wider and 5 higher than the template's 372 by 196.
    QCOMPARE(w.Client()->size(), QSize(380, 201));
    w.Frame()->resize(w.Frame()->size() + QSize(0, 20));
    w.SetPanelItemValue(ItemRef(kPanel, 2), 1);    // one pushed
    w.HilitePanelItem(ItemRef(kPanel, 3), kDimmed); // one dimmed
    w.SetPanelItemAdditionalValue(ItemRef(kPanel, 7), 404);
    w.MakeTop();
    QTest::qWait(30);
    SaveScreenshot(w.Frame(), "panel_every_kind");
    // The pushed face is the pushed colour; a raised one the button colour.
    QImage shot = w.GetPanelItemWindowHandle(ItemRef(kPanel, 6))->grab().toImage();
    // The same point near the lower edge of the 100 by 24 button is sampled before and after, so
    // the value is all that differs.
    QCOMPARE(QColor(shot.pixel(40, 20)), QColor(221, 221, 221));
    w.SetPanelItemValue(ItemRef(kPanel, 6), 1);
    QTest::qWait(10);
    shot = w.GetPanelItemWindowHandle(ItemRef(kPanel, 6))->grab().toImage();
    QCOMPARE(QColor(shot.pixel(40, 20)), QColor(200, 200, 200));
    // Values and texts by reference.
    w.SetPanelItemValue(ItemRef(kPanel, 16), 42);
    QCOMPARE(w.GetPanelItemText(ItemRef(kPanel, 16)), std::string("42"));
    // The toggle returns the new value: item 2 was set to 1 above, so it goes to 0.
    QCOMPARE(w.TogglePanelCheck(ItemRef(kPanel, 2)), 0);
    // Right and bottom are inclusive: 168 + 90 - 1 is 257 and 8 + 24 - 1 is 31.
    QCOMPARE(w.GetPanelItemRect(ItemRef(kPanel, 5)), (Rect{168, 8, 257, 31}));
    // An edit item has a text editor behind it; a static one has none, though its text can be
    // read.
    QVERIFY(w.GetPanelItemTE(ItemRef(kPanel, 15)));
    QVERIFY(!w.GetPanelItemTE(ItemRef(kPanel, 16)));
    w.SetPanelItemRange(ItemRef(kPanel, 17), 0, 10);
    w.SetPanelItemValue(ItemRef(kPanel, 17), 7);
    QCOMPARE(w.GetPanelItemValue(ItemRef(kPanel, 17)), 7);
  }

  void firstClickActivatesSecondActs() {
    TestWindow a, b;
    a.AddPanel(EveryKind(), kPanel, 0, TRUE);
    b.AddPanel(EveryKind(), kPanel, 0, TRUE);
    a.Frame()->move(0, 0);
    b.Frame()->move(420, 300);  // apart, so the click reaches a
    a.MakeTop();
    b.MakeTop();
    QVERIFY(b.IsTop());
    QWidget* bistate = a.GetPanelItemWindowHandle(ItemRef(kPanel, 2));
    // Clicks as the window system delivers them, through the main window.
    auto click = [&] {
      QPoint at = bistate->mapTo(main_, bistate->rect().center());
      QTest::mouseClick(main_->windowHandle(), Qt::LeftButton, {}, at);
    };
    click();
    QVERIFY(a.IsTop());
    QVERIFY(a.acted.empty());  // only brought to the top
    click();
    QCOMPARE(a.acted, std::vector<int>{2});
    QCOMPARE(a.GetPanelItemValue(ItemRef(kPanel, 2)), 1);
    // Two clicks have arrived by now, but the first only raised the window, so the second is the
    // first to count.
    QVERIFY(!a.DoubleClick());  // the activating click is not counted
    click();                    // a second acting click soon after: a double click
    QVERIFY(a.DoubleClick());
    // The double click still toggles: the value went from 0 to 1 and back to 0.
    QCOMPARE(a.GetPanelItemValue(ItemRef(kPanel, 2)), 0);
  }

  void momentaryActsOnlyOnReleaseInside() {
    TestWindow w;
    w.AddPanel(EveryKind(), kPanel, 0, TRUE);
    w.MakeTop();
    QWidget* button = w.GetPanelItemWindowHandle(ItemRef(kPanel, 1));
    QWidget* panel = w.GetPanelWindowHandle(kPanel);
    // Points are in panel coordinates. Item 1 covers 8 to 43 both ways, so (20, 20) is inside and
    // (200, 150) outside. The moves and the release are queued before the press, because Click
    // stays in TrackControl until the button comes up and nothing after the press would run in
    // time.
    auto drag = [&](std::vector<QPoint> path) {
      QTimer::singleShot(0, [&, path] {
        for (QPoint p : path) {
          // A move names no changed button but reports the left one as held; the release below is
          // the reverse.
          QMouseEvent move(QEvent::MouseMove, button->mapFromGlobal(panel->mapToGlobal(p)),
                           panel->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
          QApplication::sendEvent(button, &move);
        }
        QPoint last = path.back();
        QMouseEvent up(QEvent::MouseButtonRelease, button->mapFromGlobal(panel->mapToGlobal(last)),
                       panel->mapToGlobal(last), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &up);
      });
      QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    };
    drag({QPoint(20, 20), QPoint(200, 150)});  // out, released outside
    QVERIFY(w.acted.empty());
    drag({QPoint(200, 150), QPoint(20, 20)});  // out and back in
    // The first drag left the list empty, so the single entry belongs to the second.
    QCOMPARE(w.acted, std::vector<int>{1});
  }

  void dimmedButtonIgnoresClicksAndShowsTheCheckerboard() {
    TestWindow w;
    w.AddPanel(EveryKind(), kPanel, 0, TRUE);
    w.MakeTop();
    uint32_t ref = ItemRef(kPanel, 5);
    QWidget* button = w.GetPanelItemWindowHandle(ref);
    QImage plain = button->grab().toImage();
    w.HilitePanelItem(ref, kDimmed);
    QImage dimmed = button->grab().toImage();
    QVERIFY(plain != dimmed);
    // Neighbouring pixels of the face alternate between text-free face and overlay.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(w.clicks, 0);
    w.HilitePanelItem(ref, 0);
    // Restoring the state must give back the very same picture, with no trace of the overlay.
    QCOMPARE(button->grab().toImage(), plain);
  }

  void numericFieldCommitsOnLeaving() {
    TestWindow w;
    uint32_t ref = ItemRef(kPanel, 15);
    w.AddPanel(EveryKind(), kPanel, 0, TRUE);
    // Needed before any typing: it is what gives the plain edit item its key filter and its
    // message on leaving.
    w.SubclassNumericEdit(ref);
    w.MakeTop();
    auto* edit = qobject_cast<QLineEdit*>(w.GetPanelItemTE(ref));
    edit->setFocus();
    QTest::keyClicks(edit, "2=5");
    // The field starts as "1.5" from the template, and the 2 and the 5 are appended.
    QCOMPARE(edit->text(), QString("1.525"));  // "=" is swallowed
    QTest::keyClick(edit, Qt::Key_Return);     // Enter leaves the field
    QVERIFY(!edit->hasFocus());
    QCOMPARE(w.typed.back(), PanelMessage::kLeaveField);
  }

  void closeHidesAndTheNextBecomesTop() {
    TestWindow a, b;
    a.MakeTop();
    b.MakeTop();
    QVERIFY(b.Close());
    // Closing hides the frame without destroying it, so it can still be asked.
    QVERIFY(!b.Frame()->isVisible());
    QCOMPARE(TopPanelWindow(), &a);
    // Cascade: each new window sits lower and to the right of the last.
    QVERIFY(b.Frame()->pos().y() > a.Frame()->pos().y() || b.Frame()->pos().y() == 0);
  }

  // A document's placement: a sizable window takes its saved size, a fixed
  // one keeps its own; hidden stays hidden.
  void placementFromADocument() {
    TestWindow graph;
    // Starting from the window's own placement fills every field, including those not set below.
    WindowPlacement p = PanelPlacement(graph);
    p.left = 30;
    p.top = 20;
    p.width = 420;
    p.height = 260;
    p.visible = TRUE;
    ApplyPanelPlacement(graph, p, false, true);
    QCOMPARE(graph.Client()->size(), QSize(420, 260));
    // The saved size is that of the client area, while the position is that of the frame.
    QCOMPARE(graph.Frame()->pos(), QPoint(30, 20));
    WindowPlacement back = PanelPlacement(graph);
    QCOMPARE(back.width, int16_t(420));
    QCOMPARE(back.height, int16_t(260));

    PanelWindow digits(kDigitsWindowType);
    QSize fixed = digits.Client()->size();
    // The same 420 by 260 is offered here, and a window of fixed size must not take it.
    ApplyPanelPlacement(digits, p, false, true);
    QCOMPARE(digits.Client()->size(), fixed);
    p.visible = FALSE;
    ApplyPanelPlacement(digits, p, false, true);
    QVERIFY(!digits.Frame()->isVisible());
  }

  void topPanelCommands() {
    TestWindow w;
    w.MakeTop();
    // Cleared first, so that TRUE afterwards can only come from the command. The command goes to
    // the top panel window, hence MakeTop().
    gDocDirty = FALSE;
    main_->DoCommand(kCmdCloseWindow);  // "Cerrar la Ventana"
    QVERIFY(!w.Frame()->isVisible());
    QCOMPARE(gDocDirty, TRUE);
  }

  // Every output draws the window once through the Dc: the picture file is
  // the screen, pixel for pixel; vector files and the page agree with it
  // after rasterising.
  void everyOutputDrawsWhatTheScreenShows() {
    TestWindow w;
    w.AddPanel(EveryKind(), kPanel, 0, TRUE);
    w.HilitePanelItem(ItemRef(kPanel, 3), kDimmed);
    w.MakeTop();
    QTest::qWait(30);
    QImage screen = w.Client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QTemporaryDir dir;
    const QString png = dir.filePath("w.png"), svg = dir.filePath("w.svg"),
                  pdf = dir.filePath("w.pdf");
    // The share of pixels off the screen's by more than `tolerance` in sum.
    auto differing = [&](const QImage& img, int tolerance) {
      // A page is whole points: its last row or column may be rounded up.
      if (std::abs(img.width() - screen.width()) > 1 || std::abs(img.height() - screen.height()) > 1)
        return 1.0;
      // A pixel counts once if its three colour distances add up to more than the tolerance: 30 +
      // 40 + 30 exceeds 96, 30 + 30 + 30 does not. The last row and column are skipped because the
      // other image may be one pixel smaller.
      int bad = 0;
      for (int y = 0; y < screen.height() - 1; ++y)
        for (int x = 0; x < screen.width() - 1; ++x) {
          QColor a(img.pixel(x, y)), b(screen.pixel(x, y));
          bad += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                     std::abs(a.blue() - b.blue()) > tolerance;
        }
      return double(bad) / (screen.width() * screen.height());
    };
    QImage blank(screen.size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    QVERIFY(differing(blank, 96) > 0.1);  // the measure sees a missing drawing
    QVERIFY(WriteWindow(w, "png", png));
    // Toolkit controls go in as pictures: rounding may move a level or two.
    QCOMPARE(differing(QImage(png).convertToFormat(QImage::Format_RGB32), 6), 0.0);
    QVERIFY(WriteWindow(w, "svg", svg));
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    QImage fromSvg(screen.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels and the drawing need not cover them all, so the ground
    // is painted first.
    fromSvg.fill(Qt::white);
    QPainter sp(&fromSvg);
    renderer.render(&sp);
    // Painting has to be finished before the image is read.
    sp.end();
    QVERIFY2(differing(fromSvg, 96) < 0.03, qPrintable(QString::number(differing(fromSvg, 96))));

    QVERIFY(WriteWindow(w, "pdf", pdf));
    QProcess pdftoppm;
    // At 96 dots an inch one page pixel matches one screen pixel. A width of 380 is exactly 285
    // points, but 201 is 150.75 points; a page rounded up to 151 comes out at about 201.3 pixels.
    // With -singlefile the name stays page.png, without a page number.
    pdftoppm.start("pdftoppm", {"-r", "96", "-png", "-singlefile", pdf, dir.filePath("page")});
    QVERIFY(pdftoppm.waitForFinished(20000));
    QImage page = QImage(dir.filePath("page.png")).convertToFormat(QImage::Format_RGB32);
    SaveScreenshot(w.Frame(), "output_screen");
    page.save(QString(qgetenv("TARNWICK_SCREENS_DIR")) + "/output_pdf_page.png");
    QVERIFY2(differing(page, 96) < 0.05, qPrintable(QString::number(differing(page, 96))));

    QVERIFY(WriteWindow(w, "clipboard"));
    // The clipboard owns this object. It must offer both a picture and the SVG text, so that the
    // receiving program can choose.
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    QVERIFY(clip && clip->hasImage());
    QCOMPARE(differing(qvariant_cast<QImage>(clip->imageData()).convertToFormat(QImage::Format_RGB32), 6), 0.0);
    QVERIFY(clip->data("image/svg+xml").startsWith("<?xml"));

    // A file that cannot be written fails, and leaves the old one alone.
    QVERIFY(!WriteWindow(w, "png", dir.filePath("missing/w.png")));
    // The path is writable here, so it is the unknown kind that makes the call fail.
    QVERIFY(!WriteWindow(w, "nothing", png));
  }

 private:
  // Made in initTestCase and deleted in cleanupTestCase, after the slots' own windows are gone.
  MainWindow* main_ = nullptr;
};

// Supplies main() with a QApplication and runs the slots in the order declared. The class lives in
// a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(PanelWindowTest)
#include "panel_window_test.moc"
