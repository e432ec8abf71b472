// Makes list files open with a program that is not installed, for as long as
// it runs: a desktop entry, a MIME type for *.lse and the icons, all under
// the application id, written to the user's data folder at start-up and
// removed when the program ends. An installation for everyone always comes
// first: where one provides the entry, nothing is written, and what a
// program that ended without removing its registration left behind is
// removed, so that the desktop starts the installed program. An entry in the
// user's folder that this program did not write is left alone, and nothing
// happens when ZOFRIN_NO_REGISTER is set. What earlier versions wrote under
// the name "zofrin" is removed.
#pragma once

#include <QString>

namespace zofrin {

class DesktopIntegration {
 public:
  // Answers whether `programPath` is registered now; it then calls
  // Unregister when it ends.
  static bool Refresh(const QString& programPath);
  // Removes the registration of `programPath`, unless another program's has
  // taken its place.
  static void Unregister(const QString& programPath);
  // $XDG_DATA_HOME, or ~/.local/share.
  static QString UserDataFolder();
  // The user-level desktop entry for `programPath`.
  static QString DesktopEntry(const QString& programPath);
};

}  // namespace zofrin
