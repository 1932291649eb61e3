/*
 * Finds numbered artwork in the Qt resources, preferring SVG to XPM, and turns it into icon
 * pixmaps. Four icon numbers bypass that lookup and are drawn by the application's current style.
 */
#include "gui/icons.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>

QString ArtworkPath(const char* folder, int id) {
  for (const char* ext : {".svg", ".xpm"}) {
    QString path = QStringLiteral(":/%1/%2%3").arg(QLatin1String(folder)).arg(id).arg(QLatin1String(ext));
    if (QFile::exists(path)) return path;
  }
  return {};
}

QPoint ArtworkElementCentre(const char* folder, int id, const char* element) {
  QString path = ArtworkPath(folder, id);
  if (!path.endsWith(".svg")) return {-1, -1};
  QSvgRenderer svg(path);
  if (!svg.elementExists(element)) return {-1, -1};
  QRectF box = svg.viewBoxF();
  QPointF c = svg.boundsOnElement(element).center();
  // Maps view box units to default-size pixels: with a 100 by 100 box from the origin and a
  // default size of 32 by 32, (50, 25) becomes (16, 8).
  if (box.width() > 0 && box.height() > 0)
    c = QPointF((c.x() - box.left()) * svg.defaultSize().width() / box.width(),
                (c.y() - box.top()) * svg.defaultSize().height() / box.height());
  return c.toPoint();
}

bool HasIcon(int id) {
  return (id >= kIconStop && id <= kIconInformation) || !ArtworkPath("icons", id).isEmpty();
}

QPixmap IconPixmap(int id, int size) {
  QStyle::StandardPixmap sp;
  switch (id) {
    case kIconStop: sp = QStyle::SP_MessageBoxCritical; break;
    case kIconQuestion: sp = QStyle::SP_MessageBoxQuestion; break;
    case kIconWarning: sp = QStyle::SP_MessageBoxWarning; break;
    case kIconInformation: sp = QStyle::SP_MessageBoxInformation; break;
    default: {
      QString path = ArtworkPath("icons", id);
      if (path.isEmpty()) return {};
      if (path.endsWith(".svg")) {
        QSvgRenderer svg(path);
        QPixmap pm(size, size);
        // A new pixmap's contents are undefined until filled.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        svg.render(&p);
        return pm;
      }
      // Keeps proportions, so the result can be smaller than the square asked for: 64 by 32 at
      // size 32 gives 32 by 16.
      return QPixmap(path).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
  }
  return QApplication::style()->standardIcon(sp).pixmap(size, size);
}
