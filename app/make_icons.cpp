// Writes the program's and the list files' icons for installing into the
// desktop's icon theme: PNG files, one folder per size, and scalable
// pictures (SVG) in the folder "scalable".
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

#include "framework/icons.h"

namespace {

// Draws one icon into an SVG file on a 256-unit square whose view box matches its size, so the
// picture's coordinates run from 0 to 256; answers false when the painter cannot begin on the
// generator or cannot end.
bool WriteSvg(const QString& path, const QString& title, void (*draw)(QPainter&, int)) {
  constexpr int kSize = 256;
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(QSize(kSize, kSize));
  svg.setViewBox(QRect(0, 0, kSize, kSize));
  svg.setResolution(96);
  svg.setTitle(title);
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  painter.setRenderHint(QPainter::Antialiasing);
  // `draw` gets the canvas size, 256, and lays the picture out in it.
  draw(painter, kSize);
  return painter.end();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: zofrin_make_icons FOLDER\n");
    return 2;
  }
  const QString base = QString::fromLocal8Bit(argv[1]);
  // Each size gets its own folder under FOLDER, for example FOLDER/48, made with mkpath before the
  // two PNG files are saved into it.
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const QString folder = base + QStringLiteral("/%1").arg(size);
    QDir().mkpath(folder);
    // Both pixmaps must save; the first failure ends with code 1 and names the folder, and the
    // sizes already written stay on disk.
    if (!zofrin::ProgramPixmap(size).save(folder + QStringLiteral("/zofrin.png")) ||
        !zofrin::ListFilePixmap(size).save(folder +
                                           QStringLiteral("/application-x-zofrin-list.png"))) {
      std::fprintf(stderr, "zofrin_make_icons: cannot write %s\n", qPrintable(folder));
      return 1;
    }
  }
  const QString scalable = base + QStringLiteral("/scalable");
  QDir().mkpath(scalable);
  // If the program's SVG fails, the list file's SVG is not attempted.
  if (!WriteSvg(scalable + QStringLiteral("/zofrin.svg"), QStringLiteral("Zofrin"),
                zofrin::DrawProgramIcon) ||
      !WriteSvg(scalable + QStringLiteral("/application-x-zofrin-list.svg"),
                QStringLiteral("Address list"), zofrin::DrawListFileIcon)) {
    std::fprintf(stderr, "zofrin_make_icons: cannot write %s\n", qPrintable(scalable));
    return 1;
  }
  return 0;
}
