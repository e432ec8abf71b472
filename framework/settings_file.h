// The settings file, a plain INI file: "[Section]" lines, then "key=value"
// lines. It is read and written by a small reader of our own, since the
// recent-file list's section name holds blanks that a general settings
// class would escape. Writing one setting keeps every other line as it is.
#pragma once

#include <QString>
#include <QStringList>

namespace zofrin::settings {

// The file's lines; none when it cannot be read.
QStringList ReadLines(const QString& path);
// Writes `lines` as the whole file, making its folder when missing. Answers
// false when the file could not be written; the old file then stays.
bool WriteLines(const QString& path, const QStringList& lines);

bool IsSectionLine(const QString& line);
QString SectionName(const QString& line);

// The value of `key` in `section` (both found without regard to letter
// case), or a null string when the file has none.
QString Read(const QString& path, const QString& section, const QString& key);
// Sets `key` in `section` to `value`, adding the key, or the section at the
// end, when missing. Answers false when the file could not be written.
bool Write(const QString& path, const QString& section, const QString& key, const QString& value);

}  // namespace zofrin::settings
