// Colour tables of indexed bitmaps, and the control colour rules.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "gui/drawing/bitmaps.h"
#include "gui/framework/control_colors.h"
#include "gui/drawing/qt_dc.h"
#include "draw/drawing_objects.h"
#include "gui/framework/template_dialog.h"
#include "gui_test_util.h"

class BitmapsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { CreateDrawingObjects(); }

  void colourTableSizesFollowTheDepth() {
    QImage mono(8, 8, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    QImage indexed(8, 8, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30), qRgb(40, 50, 60), qRgb(70, 80, 90)});
    QImage direct(8, 8, QImage::Format_RGB32);
    int n = -1;
    QCOMPARE(CreateDIBPalette(mono, &n).size(), size_t(2));
    QCOMPARE(n, 2);
    LogPalette p = CreateDIBPalette(indexed, &n);
    QCOMPARE(n, 256);  // 2^8 entries, past the table's end black
    QCOMPARE(p[2], (Color{70, 80, 90}));
    QCOMPARE(p[200], (Color{0, 0, 0}));
    QVERIFY(CreateDIBPalette(direct, &n).empty());
    QCOMPARE(n, 0);
  }

  void addEntriesCopiesIntoTheSameSlots() {
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 1, 1), qRgb(2, 2, 2), qRgb(3, 3, 3)});
    LogPalette pal(4, Color{9, 9, 9});
    QCOMPARE(AddPaletteEntriesFromImage(indexed, pal, 1, 2), 2);
    QCOMPARE(pal[0], (Color{9, 9, 9}));
    QCOMPARE(pal[1], (Color{2, 2, 2}));
    QCOMPARE(pal[2], (Color{3, 3, 3}));
    QCOMPARE(AddPaletteEntriesFromImage(QImage(4, 4, QImage::Format_RGB32), pal, 0, 4), 0);
    QCOMPARE(AddPaletteEntriesFromDIB(4242, pal, 0, 4), 0);  // no such bitmap
  }

  void editFieldsAreBlackOnTheLightColour() {
    QLineEdit e;
    ProcessWM_CTLCOLOR(&e, ControlColorKind::kEdit);
    QCOMPARE(e.palette().color(QPalette::Base), ToQColor(gPanelLightColor));
    QCOMPARE(e.palette().color(QPalette::Text), QColor(Qt::black));
    QWidget d;
    ProcessWM_CTLCOLOR(&d, ControlColorKind::kDialog);
    QCOMPARE(d.palette().color(QPalette::Window), ToQColor(gPanelBackColor));
  }

  // A dimmed control must look dimmed: the darkest pixel of its text is
  // well lighter than that of a live one beside it.
  void dimmedButtonsAndRadiosLookDimmed() {
    struct Case {
      int dialog, dimmed, live;
      const char* shot;
    } cases[] = {
        {131, 1, 2, "dimmed_aceptar_131"},      // "Aceptar" dimmed, "Cancelar" live
        {131, 2, 1, "dimmed_cancelar_131"},
        {146, 14605, 14606, "dimmed_digital3_146"},  // "Digital 3" dimmed, "Digital 4" live
    };
    for (const Case& c : cases) {
      DialogTemplate tpl;
      QVERIFY(LoadDialogTemplate(c.dialog, tpl));
      TemplateDialog d(tpl, nullptr);
      QWidget* dimmed = d.findChild<QWidget*>(QString::number(c.dimmed));
      QWidget* live = d.findChild<QWidget*>(QString::number(c.live));
      QVERIFY(dimmed && live);
      dimmed->setEnabled(false);
      d.show();
      QVERIFY(QTest::qWaitForWindowExposed(&d));
      SaveScreenshot(&d, c.shot);
      QImage shot = d.grab().toImage();
      // The text only: a radio button's round mark is left out.
      auto darkest = [&](QWidget* w) {
        QRect r = w->geometry();
        if (qobject_cast<QRadioButton*>(w)) r.setLeft(r.left() + 22);
        r = QRect(r.topLeft() * shot.devicePixelRatio(), r.size() * shot.devicePixelRatio());
        int least = 255;
        for (int y = r.top() + 3; y < r.bottom() - 3; ++y)
          for (int x = r.left() + 3; x < r.right() - 3; ++x) least = std::min(least, qGray(shot.pixel(x, y)));
        return least;
      };
      int dim = darkest(dimmed), on = darkest(live);
      QVERIFY2(on < 60, qPrintable(QString("%1: live text %2").arg(c.shot).arg(on)));
      QVERIFY2(dim > on + 60, qPrintable(QString("%1: dimmed %2, live %3").arg(c.shot).arg(dim).arg(on)));
    }
  }
};

QTEST_MAIN(BitmapsTest)
#include "bitmaps_test.moc"
