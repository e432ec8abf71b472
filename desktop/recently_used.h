// The desktop's shared list of recently used files, the XBEL file
// $XDG_DATA_HOME/recently-used.xbel that file choosers and "Recent" places
// read. Each list opened or saved is recorded there with its file type and
// this program as the application that used it. The file is read and
// written by GLib's bookmark file, as the desktop's file choosers do, so
// other programs' entries, namespaces and encodings stay as GLib keeps
// them. It is changed under a lock and replaced whole. A missing file is
// started anew; one that cannot be read or parsed is left untouched and
// gets no entry; none of it is an error to the user.
#pragma once

#include <QString>

namespace zofrin {

class RecentlyUsed {
 public:
  // $XDG_DATA_HOME/recently-used.xbel, or ~/.local/share/recently-used.xbel.
  static QString FilePath();
  // Records `path` with the given file type, for the application `name`
  // started by `exec` ("%f" stands for the file). Answers whether the file
  // was written.
  static bool Add(const QString& path, const QString& mimeType, const QString& name,
                  const QString& exec);
  // The same on a thread of its own, so that a large file never holds up
  // the window; records are written one after another, in order.
  static void AddInBackground(const QString& path, const QString& mimeType, const QString& name,
                              const QString& exec);
  // Waits until every record started in the background is written.
  static void WaitForBackground();
};

}  // namespace zofrin
