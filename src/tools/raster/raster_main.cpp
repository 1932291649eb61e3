// Host tool: draws each SVG artwork file once, at build time, into a PNG of
// its own size, so that the program shows its artwork without parsing and
// drawing SVG while it starts.
//   tarnwick-raster OUTDIR FOLDER/NAME.svg=SOURCE ...
// writes OUTDIR/FOLDER/NAME.png for each pair.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // the artwork's texts need the fonts
  if (argc < 2) {
    std::fprintf(stderr, "usage: tarnwick-raster OUTDIR FOLDER/NAME.svg=SOURCE...\n");
    return 2;
  }
  QDir out(QString::fromLocal8Bit(argv[1]));
  for (int i = 2; i < argc; ++i) {
    QString arg = QString::fromLocal8Bit(argv[i]);
    int eq = arg.indexOf('=');
    if (eq < 0) {
      std::fprintf(stderr, "tarnwick-raster: %s: expected NAME=SOURCE\n", argv[i]);
      return 2;
    }
    QString name = arg.left(eq), source = arg.mid(eq + 1);
    QSvgRenderer svg(source);
    if (!svg.isValid()) {
      std::fprintf(stderr, "tarnwick-raster: %s: not a drawable SVG\n", qPrintable(source));
      return 1;
    }
    QImage img(svg.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    svg.render(&p);
    p.end();
    QString target = out.filePath(name.left(name.size() - 4) + ".png");
    QDir().mkpath(QFileInfo(target).path());
    if (!img.save(target, "PNG")) {
      std::fprintf(stderr, "tarnwick-raster: cannot write %s\n", qPrintable(target));
      return 1;
    }
  }
  return 0;
}
