/*
 * Reads and edits the settings INI file as whole lines. ReadLines loads the file, IsSectionLine
 * and SectionName recognise "[Section]" lines, and WriteLines writes the changed list back through
 * QSaveFile. The old file is therefore replaced only when commit succeeds. Section and key names
 * are trimmed and matched without letter case.
 */
#include "framework/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace zofrin::settings {
namespace {

bool IsSection(const QString& line, const QString& section) {
  return IsSectionLine(line) && SectionName(line).compare(section, Qt::CaseInsensitive) == 0;
}

// The key of a "key=value" line, or a null string.
QString KeyOf(const QString& line) {
  const qsizetype equals = line.indexOf(QLatin1Char('='));
  // A line without '=' gives a null key, so a comment or blank line is never taken for a setting
  // with a non-empty key.
  return equals < 0 ? QString() : line.left(equals).trimmed();
}

}  // namespace

QStringList ReadLines(const QString& path) {
  QFile file(path);
  // A missing or unreadable file reads as no lines, so Write then builds a new file.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QStringList lines;
  QTextStream in(&file);
  while (!in.atEnd()) lines << in.readLine();
  return lines;
}

bool WriteLines(const QString& path, const QStringList& lines) {
  // If the folder cannot be made, the failure shows up as open returning false.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  QTextStream stream(&file);
  for (const QString& line : lines) stream << line << '\n';
  stream.flush();
  return file.commit();
}

bool IsSectionLine(const QString& line) {
  const QString trimmed = line.trimmed();
  return trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'));
}

QString SectionName(const QString& line) {
  const QString trimmed = line.trimmed();
  // Example: "  [ Recent File List ]" gives "Recent File List".
  return trimmed.mid(1, trimmed.size() - 2).trimmed();
}

QString Read(const QString& path, const QString& section, const QString& key) {
  bool inSection = false;
  QString value;
  for (const QString& line : ReadLines(path)) {
    if (IsSectionLine(line)) {
      inSection = IsSection(line, section);
    } else if (inSection && KeyOf(line).compare(key, Qt::CaseInsensitive) == 0) {
      // The loop does not stop at a match, so when a key appears more than once the last value
      // wins.
      value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    }
  }
  return value;
}

bool Write(const QString& path, const QString& section, const QString& key, const QString& value) {
  const QString setting = key + QLatin1Char('=') + value;
  QStringList lines = ReadLines(path);
  qsizetype sectionAt = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (IsSectionLine(lines[i])) {
      // Searching stops at the header after the target section, so a second section with the same
      // name is never reached and only the first matching key is replaced.
      if (sectionAt >= 0) break;
      if (IsSection(lines[i], section)) sectionAt = i;
    } else if (sectionAt >= 0 && KeyOf(lines[i]).compare(key, Qt::CaseInsensitive) == 0) {
      lines[i] = setting;
      return WriteLines(path, lines);
    }
  }
  if (sectionAt >= 0) {
    // A new key goes directly after its section's header line.
    lines.insert(sectionAt + 1, setting);
  } else {
    if (!lines.isEmpty() && !lines.last().isEmpty()) lines << QString();
    lines << QLatin1Char('[') + section + QLatin1Char(']') << setting;
  }
  return WriteLines(path, lines);
}

}  // namespace zofrin::settings
