// The desktop's shared list of recently used files, the XBEL file
// $XDG_DATA_HOME/recently-used.xbel that file choosers and "Recent" places
// read. Each list opened or saved is recorded there with its file type and
// this program as the application that used it. Other programs' entries
// are kept as they are; the file is changed under a lock and replaced
// whole. A missing file is started anew, a damaged one replaced, and a file
// that cannot be written is passed over: none of it is an error to the
// user.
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
};

}  // namespace zofrin
