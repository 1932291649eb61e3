#include "gui/drawing/icons.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

QString ArtworkPath(const char* folder, int id) {
  // The PNG drawn from the SVG at build time first: it shows without
  // drawing.
  for (const char* ext : {".png", ".svg", ".xpm"}) {
    QString path = QStringLiteral(":/%1/%2%3").arg(QLatin1String(folder)).arg(id).arg(QLatin1String(ext));
    if (QFile::exists(path)) return path;
  }
  return {};
}

namespace {

QPoint FindElementCentre(const char* folder, int id, const char* element) {
  QString path = QStringLiteral(":/%1/%2.svg").arg(QLatin1String(folder)).arg(id);
  if (!QFile::exists(path)) return {-1, -1};
  QSvgRenderer svg(path);
  if (!svg.elementExists(element)) return {-1, -1};
  QRectF box = svg.viewBoxF();
  QPointF c = svg.boundsOnElement(element).center();
  if (box.width() > 0 && box.height() > 0)
    c = QPointF((c.x() - box.left()) * svg.defaultSize().width() / box.width(),
                (c.y() - box.top()) * svg.defaultSize().height() / box.height());
  return c.toPoint();
}

}  // namespace

QPoint ArtworkElementCentre(const char* folder, int id, const char* element) {
  // Read from the SVG once for each picture and element.
  static QHash<QString, QPoint> found;
  QString key = QStringLiteral("%1/%2#%3").arg(QLatin1String(folder)).arg(id).arg(QLatin1String(element));
  auto it = found.constFind(key);
  if (it != found.constEnd()) return *it;
  QPoint c = FindElementCentre(folder, id, element);
  found.insert(key, c);
  return c;
}

bool HasIcon(int id) {
  return (id >= kIconStop && id <= kIconInformation) || !ArtworkPath("icons", id).isEmpty();
}

namespace {

QPixmap RenderIcon(int id, int size) {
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
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        svg.render(&p);
        return pm;
      }
      QPixmap pm(path);
      if (pm.size() == QSize(size, size)) return pm;
      return pm.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
  }
  return QApplication::style()->standardIcon(sp).pixmap(size, size);
}

// An icon drawn from its artwork the first time it is shown, not when it
// is handed to a menu or a window frame.
class ArtworkIconEngine : public QIconEngine {
 public:
  explicit ArtworkIconEngine(int id) : id_(id) {}
  QIconEngine* clone() const override { return new ArtworkIconEngine(id_); }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    return size.boundedTo(QSize(32, 32));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    QPixmap pm = IconPixmap(id_, 32);
    if (pm.isNull()) return pm;
    if (size.width() < 32 || size.height() < 32)
      pm = pm.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (mode == QIcon::Disabled) {
      QStyleOption opt;
      opt.palette = QApplication::palette();
      pm = QApplication::style()->generatedIconPixmap(mode, pm, &opt);
    }
    return pm;
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm = pixmap(rect.size(), mode, state);
    if (pm.isNull()) return;
    QSize s = pm.size() / pm.devicePixelRatio();
    painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - s.width()) / 2, (rect.height() - s.height()) / 2), s), pm);
  }
  bool isNull() override { return !HasIcon(id_); }

 private:
  int id_;
};

}  // namespace

QPixmap IconPixmap(int id, int size) {
  // Every window paints its icons again and again: each is drawn from its
  // artwork once.
  QString key = QStringLiteral("tarnwick-icon-%1-%2").arg(id).arg(size);
  QPixmap pm;
  if (QPixmapCache::find(key, &pm)) return pm;
  pm = RenderIcon(id, size);
  if (!pm.isNull()) QPixmapCache::insert(key, pm);
  return pm;
}

QIcon ArtworkIcon(int id) {
  if (!HasIcon(id)) return {};
  return QIcon(new ArtworkIconEngine(id));
}
