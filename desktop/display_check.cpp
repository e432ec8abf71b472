/*
 * Decides, before the toolkit starts, whether some display plugin that will be tried can run.
 * CheckDisplay takes the names from AskedPlugins, or Wayland then xcb, and asks ProblemOf about
 * each. ProblemOf first looks for the display, then for the plugin's file in the folders
 * PluginFolders lists. The first name with no problem ends the check with an empty result;
 * otherwise the most telling problem found is answered.
 */
#include "desktop/display_check.h"

#include <xcb/xcb.h>

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

namespace zofrin {
namespace {

// The plugins the toolkit will try, in order; empty when it chooses itself.
QStringList AskedPlugins(const QStringList& arguments) {
  // A "-platform" with a value after it overrides QT_QPA_PLATFORM; a "-platform" that ends the
  // arguments falls back to the variable.
  const qsizetype at = arguments.indexOf(QStringLiteral("-platform"));
  QString asked = at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1)
                                                       : qEnvironmentVariable("QT_QPA_PLATFORM");
  QStringList names;
  // "wayland;xcb" gives both names in that order; empty entries are skipped.
  for (const QString& entry : asked.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    names << entry.section(QLatin1Char(':'), 0, 0);  // "xcb:option" names "xcb"
  }
  return names;
}

// The platform-path variable comes first, then the platforms folder of each QT_PLUGIN_PATH entry,
// then the toolkit's own plugins folder.
QStringList PluginFolders() {
  QStringList folders;
  const QString platformPath = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
  if (!platformPath.isEmpty()) folders << platformPath;
  for (const QString& path :
       qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
    folders << path + QStringLiteral("/platforms");
  }
  folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
  return folders;
}

bool HasPlugin(const QString& name) {
  // The Wayland plugin's generic build answers to "wayland".
  const QString file = name == QStringLiteral("wayland") ? QStringLiteral("libqwayland-generic.so")
                                                         : QStringLiteral("libq%1.so").arg(name);
  // Finding the file in any one folder is enough.
  for (const QString& folder : PluginFolders()) {
    if (QFileInfo::exists(folder + QLatin1Char('/') + file)) return true;
  }
  return false;
}

bool HasWaylandCompositor() {
  // An unset WAYLAND_DISPLAY means "wayland-0". A relative name lies under XDG_RUNTIME_DIR, and
  // without that folder no compositor is assumed. Only the socket's existence is checked.
  QString socket = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
  if (QDir::isRelativePath(socket)) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return false;
    socket = runtime + QLatin1Char('/') + socket;
  }
  return QFileInfo::exists(socket);
}

bool HasXServer() {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
  // xcb_connect returns a connection object even when it fails, so it is disconnected either way.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool ok = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return ok;
}

// What keeps plugin `name` from starting, or kNone.
DisplayProblem ProblemOf(const QString& name) {
  // Every name beginning with "wayland", such as "wayland-egl", needs a compositor.
  if (name.startsWith(QStringLiteral("wayland"))) {
    if (!HasWaylandCompositor()) return DisplayProblem::kNoDisplay;
    return HasPlugin(name) ? DisplayProblem::kNone : DisplayProblem::kNoWaylandPlugin;
  }
  if (name == QStringLiteral("xcb")) {
    if (!HasXServer()) return DisplayProblem::kNoDisplay;
    return HasPlugin(name) ? DisplayProblem::kNone : DisplayProblem::kNoX11Plugin;
  }
  return HasPlugin(name) ? DisplayProblem::kNone : DisplayProblem::kNoSuchPlugin;
}

}  // namespace

DisplayCheck CheckDisplay(const QStringList& arguments) {
  QStringList names = AskedPlugins(arguments);
  // Left to itself the toolkit picks Wayland or X11 by the session; either
  // that can start is enough here.
  if (names.isEmpty()) names = {QStringLiteral("wayland"), QStringLiteral("xcb")};
  DisplayCheck first;
  for (const QString& name : names) {
    const DisplayProblem problem = ProblemOf(name);
    if (problem == DisplayProblem::kNone) return {};
    // A missing plugin says more than a missing display.
    if (first.problem == DisplayProblem::kNone ||
        (first.problem == DisplayProblem::kNoDisplay && problem != DisplayProblem::kNoDisplay)) {
      first = {problem, name};
    }
  }
  return first;
}

}  // namespace zofrin
