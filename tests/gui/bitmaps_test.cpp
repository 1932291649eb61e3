// Colour tables of indexed bitmaps, and the control colour rules.
#include <QLineEdit>
#include <QtTest>

#include "gui/bitmaps.h"
#include "gui/control_colors.h"
#include "gui/qt_dc.h"
#include "draw/drawing_objects.h"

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
};

QTEST_MAIN(BitmapsTest)
#include "bitmaps_test.moc"
