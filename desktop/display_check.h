// Whether the toolkit will find a display to show the window on, asked
// before the application object exists: when it finds none it aborts the
// program with a message about reinstalling it. The check follows the
// toolkit's choice of display plugins (the -platform argument,
// QT_QPA_PLATFORM, or Wayland and X11 in turn) and looks for each plugin's
// file and for its display: a Wayland compositor's socket, or an X server
// that answers.
#pragma once

#include <QString>
#include <QStringList>

namespace zofrin {

enum class DisplayProblem {
  kNone,             // some plugin and its display are there
  kNoDisplay,        // no Wayland compositor and no X server
  kNoWaylandPlugin,  // a Wayland compositor, but Qt's Wayland plugin is not installed
  kNoX11Plugin,      // an X server, but Qt's X11 plugin is not installed
  kNoSuchPlugin,     // a plugin asked for by name is not installed
};

struct DisplayCheck {
  DisplayProblem problem = DisplayProblem::kNone;
  QString plugin;  // for kNoSuchPlugin: the name asked for
};

// `arguments` are the program's arguments, its name left out.
DisplayCheck CheckDisplay(const QStringList& arguments);

}  // namespace zofrin
