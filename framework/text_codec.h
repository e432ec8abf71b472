// Where program text (Windows-1252 bytes) and file paths (file-system
// bytes) become the Unicode strings widgets and the Clipboard use, and back.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "address/list_file.h"

namespace zofrin {

QString FromProgramText(std::string_view bytes);
// Characters the code page lacks become '?'.
std::string ToProgramText(const QString& text);

// A path's bytes as a string and back, unchanged also when they are not
// UTF-8 (see the source for how).
QString PathToQString(std::string_view path);
std::string PathFromQString(const QString& path);
// The local path a file: URI names, or an empty string when it names none:
// another host than none or "localhost", a relative path, or another scheme.
// Percent-escapes are taken as the path's bytes.
QString PathFromFileUri(const QString& uri);
// The file: URI of an absolute path, its bytes percent-escaped.
QString FileUriFromPath(const QString& absolutePath);

// A program text with "%1" replaced by `arg`.
QString FormatText(const char* pattern, const QString& arg);
QString FormatText(const char* pattern, const QString& arg1, const QString& arg2);

// The message for a list-file failure, naming the file as the user knows it.
QString ListFileMessage(const ListFileError& error, bool writing);

}  // namespace zofrin
