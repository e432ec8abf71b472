#include "app/command_line.h"

#include <QFileInfo>
#include <QUrl>

#include "framework/text_codec.h"

namespace zofrin {
namespace {

// The switch's name, or an empty text when `argument` is not a switch.
QString SwitchName(const QString& argument) {
  if (argument.size() < 2) return {};
  if (argument[0] != QLatin1Char('/') && argument[0] != QLatin1Char('-')) return {};
  const QString name = argument.mid(1);
  if (name.contains(QLatin1Char('/')) || QFileInfo::exists(argument)) return {};
  return name;
}

// A file: URI names its local file; one that names none (another host, a
// relative path) is taken as it stands, as other URIs are.
QString LocalPath(const QString& argument) {
  if (argument.startsWith(QStringLiteral("file:"))) {
    const QString path = PathFromFileUri(argument);
    if (!path.isEmpty()) return path;
  }
  return argument;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  CommandLine result;
  bool help = false;
  bool version = false;
  bool print = false;
  bool switches = true;
  for (const QString& argument : arguments) {
    if (switches && argument == QStringLiteral("--")) {
      switches = false;
      continue;
    }
    const QString name = switches ? SwitchName(argument) : QString();
    if (name.isEmpty()) {
      // The first operand is the file; /pt's printer, driver and port, and
      // anything else, are not used.
      if (result.file.isEmpty()) result.file = LocalPath(argument);
      continue;
    }
    // Compared with their letter case, as they always were.
    if (name == QStringLiteral("p") || name == QStringLiteral("pt")) {
      print = true;
    } else if (name == QStringLiteral("-help") || name == QStringLiteral("h") ||
               name == QStringLiteral("?")) {
      help = true;
    } else if (name == QStringLiteral("-version")) {
      version = true;
    }
  }
  if (help) {
    result.action = CommandLine::Action::kHelp;
  } else if (version) {
    result.action = CommandLine::Action::kVersion;
  } else if (print) {
    result.action = CommandLine::Action::kPrint;
  }
  return result;
}

}  // namespace zofrin
