#include <QApplication>
#include <cstdio>
#include <string_view>

#include "app/zofrin_app.h"
#include "desktop/application_id.h"
#include "resources/texts.h"

int main(int argc, char** argv) {
  // --help and --version answer on standard output, with or without a
  // display.
  QStringList rawArguments;
  for (int i = 1; i < argc; ++i) rawArguments << QString::fromLocal8Bit(argv[i]);
  if (const QString answer = zofrin::CZofrinApp::CommandLineAnswer(rawArguments);
      !answer.isEmpty()) {
    std::fputs(answer.toLocal8Bit().constData(), stdout);
    return 0;
  }
  // Without a display there is nothing to show a window on: say so plainly
  // instead of the toolkit's abort.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    bool platformArgument = false;
    for (int i = 1; i < argc; ++i) platformArgument |= std::string_view(argv[i]) == "-platform";
    if (!platformArgument) {
      std::fprintf(stderr, "%s\n", zofrin::texts::kNoDisplay);
      return 1;
    }
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zofrin"));
  QApplication::setApplicationVersion(QStringLiteral(ZOFRIN_VERSION));
  QApplication::setDesktopFileName(QString::fromLatin1(zofrin::kApplicationId));
  zofrin::CZofrinApp app;
  app.SetUseSessionBus(true);
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  if (!app.InitInstance(arguments)) return app.ExitCode();
  return QApplication::exec();
}
