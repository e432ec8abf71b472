// Writes the user guide from the README as the Mallard page that the
// desktop's help viewer shows: make_help README PAGE.
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "app/guide.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: zofrin_make_help README PAGE\n");
    return 2;
  }
  QFile readme(QString::fromLocal8Bit(argv[1]));
  if (!readme.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "zofrin_make_help: cannot read %s\n", argv[1]);
    return 1;
  }
  const QString guide = zofrin::GuideFromReadme(QString::fromUtf8(readme.readAll()));
  QFile page(QString::fromLocal8Bit(argv[2]));
  if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      page.write(zofrin::MallardGuide(guide).toUtf8()) < 0 || !page.flush()) {
    std::fprintf(stderr, "zofrin_make_help: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
