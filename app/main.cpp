#include <QApplication>
#include <cstdio>

#include "app/zofrin_app.h"
#include "desktop/application_id.h"
#include "desktop/session_instance.h"
#include "framework/text_codec.h"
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
  // Without a display there is nothing to show a window on: say what is
  // missing instead of the toolkit's abort.
  if (const QString problem = zofrin::CZofrinApp::DisplayProblemText(rawArguments);
      !problem.isEmpty()) {
    std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
    return 1;
  }
  const zofrin::Activation activation = zofrin::ActivationFromEnvironment();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zofrin"));
  QApplication::setApplicationVersion(QStringLiteral(ZOFRIN_VERSION));
  QApplication::setDesktopFileName(QString::fromLatin1(zofrin::kApplicationId));
  zofrin::CZofrinApp app;
  app.SetUseSessionBus(true);
  app.SetStartActivation(activation);
  // The arguments as the system gave them (Qt has taken out its own), so
  // that a file name that is not UTF-8 keeps its bytes.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << zofrin::PathToQString(argv[i]);
  if (!app.InitInstance(arguments)) return app.ExitCode();
  return QApplication::exec();
}
