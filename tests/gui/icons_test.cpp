// Icons from the artwork: drawn once and kept, and, for menus and window
// frames, drawn only when first shown.
#include <QIcon>
#include <QtTest>

#include "gui/icons.h"

class IconsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void anIconIsDrawnOnceAndKept() {
    QPixmap first = IconPixmap(129, 32);
    QVERIFY(!first.isNull());
    QCOMPARE(IconPixmap(129, 32).cacheKey(), first.cacheKey());
    QVERIFY(IconPixmap(4242, 32).isNull());  // no such icon
  }

  void menuIconsShowTheArtworkWhenAskedFor() {
    QIcon icon = ArtworkIcon(131);
    QVERIFY(!icon.isNull());
    QImage shown = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown, IconPixmap(131, 32).toImage().convertToFormat(QImage::Format_ARGB32));
    // Dimmed, as a disabled menu entry shows it.
    QImage dimmed = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!dimmed.isNull());
    QVERIFY(dimmed != shown);
    // Smaller sizes are the artwork scaled down.
    QCOMPARE(icon.pixmap(16, 16).size(), QSize(16, 16));
    QVERIFY(ArtworkIcon(4242).isNull());
  }
};

QTEST_MAIN(IconsTest)
#include "icons_test.moc"
