// The desktop program's command line: a list file to open, the print
// switches /p and /pt, and --help and --version. A switch is "/" or "-"
// followed by a name without a further "/" (so "/tmp/a.lse" is a path), and
// is recognised wherever it stands; an argument that names an existing file
// is a path whatever it looks like, and so is everything after "--".
// Unknown switches are ignored.
#pragma once

#include <QString>
#include <QStringList>

namespace zofrin {

struct CommandLine {
  enum class Action { kRun, kPrint, kHelp, kVersion };
  Action action = Action::kRun;
  // The list file named, made a local path when given as a file: URL;
  // empty for none.
  QString file;
};

CommandLine ParseCommandLine(const QStringList& arguments);

}  // namespace zofrin
