/*
 * Keeps the recent-file list, newest first, as at most kSize distinct absolute paths, and moves it
 * to and from the settings file's section as File1=, File2= and so on. Paths travel as their
 * file-system bytes. A value that a plain settings line could not hold is written quoted with
 * backslash escapes and decoded again on load. Load replaces the list from the file. Save rewrites
 * only this section and keeps every other line.
 */
#include "framework/recent_files.h"

#include <QDir>
#include <QFileInfo>

#include "framework/settings_file.h"
#include "framework/text_codec.h"

namespace zofrin {
namespace {

// Load and Save both match this name without regard to letter case.
const QString kSection = QStringLiteral("Recent File List");

using settings::IsSectionLine;
using settings::ReadLines;
using settings::SectionName;

// A name is written as it is, unless it holds what a settings line cannot
// (a line break, bytes that are not UTF-8) or could be mistaken for a
// quoted one: then it goes between quotation marks, with \n, \r, \\, \"
// and \xHH for the other bytes outside ASCII.
bool NeedsQuoting(const std::string& bytes, const QString& path) {
  // Load trims values, so leading or trailing blanks would be lost, and a leading quote would be
  // read as a quoted value; either case forces quoting.
  if (path != path.trimmed() || path.startsWith(QLatin1Char('"'))) return true;
  for (const char c : bytes) {
    if (c == '\n' || c == '\r') return true;
  }
  // PathToQString turns bytes that are not well-formed UTF-8 into escape units, so the two strings
  // differ exactly when such bytes are present.
  return PathToQString(bytes) !=
         QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString SettingsValue(const QString& path) {
  const std::string bytes = PathFromQString(path);
  if (!NeedsQuoting(bytes, path)) return path;
  QString out = QStringLiteral("\"");
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += QStringLiteral("\\n");
    } else if (c == '\r') {
      out += QStringLiteral("\\r");
    } else if (c == '\\' || c == '"') {
      out += QLatin1Char('\\');
      out += QLatin1Char(c);
    } else if (byte < 0x20 || byte >= 0x80) {
      // Bytes are written as two lowercase hex digits: byte 0xE9 gives \xe9 and a tab gives \x09.
      out += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    } else {
      out += QLatin1Char(c);
    }
  }
  return out + QLatin1Char('"');
}

QString PathOfSettingsValue(const QString& value) {
  // A value not wrapped in quotes, including a lone quote, is taken as the path itself.
  if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) ||
      !value.endsWith(QLatin1Char('"'))) {
    return value;
  }
  const QByteArray text = value.mid(1, value.size() - 2).toUtf8();
  std::string bytes;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A backslash at the very end is kept as a literal character.
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == 'n') {
      bytes += '\n';
    } else if (next == 'r') {
      bytes += '\r';
    } else if (next == 'x' && i + 2 < text.size()) {
      bytes += static_cast<char>(text.mid(i + 1, 2).toInt(nullptr, 16));
      i += 2;
    } else {
      bytes += next;
    }
  }
  // The rebuilt bytes are decoded together, so \xHH sequences that form UTF-8 become real
  // characters again.
  return PathToQString(bytes);
}

}  // namespace

void RecentFileList::Add(const QString& path) {
  // Using the absolute form means the same file, added once by a relative path, matches its
  // earlier entry.
  const QString absolute = QFileInfo(path).absoluteFilePath();
  m_paths.removeAll(absolute);
  // Example: with [a, b, c], Add(b) gives [b, a, c]; past kSize the oldest entries are dropped
  // from the end.
  m_paths.prepend(absolute);
  while (m_paths.size() > kSize) m_paths.removeLast();
}

void RecentFileList::Remove(int index) {
  if (index >= 0 && index < m_paths.size()) m_paths.removeAt(index);
}

// Example with length 20: for /home/user/docs/list.lse the search starts at index 1 to skip the
// root slash, finds the slash at 5, and gives /home/.../list.lse.
QString RecentFileList::Shorten(const QString& path, int length) {
  if (path.size() <= length) return path;
  // Keep the first folder and the file name, as in /home/.../list.lse.
  const QString name = QFileInfo(path).fileName();
  const int firstSlash = path.indexOf(QLatin1Char('/'), 1);
  if (firstSlash > 0) {
    const QString shortened =
        path.left(firstSlash + 1) + QStringLiteral("...") + QLatin1Char('/') + name;
    if (shortened.size() <= length) return shortened;
  }
  const QString dotted = QStringLiteral(".../") + name;
  if (dotted.size() <= length) return dotted;
  // The last resort cuts the name to length-3 characters and adds three dots.
  return name.left(length - 3) + QStringLiteral("...");
}

QString RecentFileList::DisplayName(int index) const {
  // value() gives an empty string for an out-of-range index, so no bounds check is needed.
  return Shorten(m_paths.value(index), kDisplayLength);
}

QString RecentFileList::SettingsPath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // An unset or relative XDG_CONFIG_HOME falls back to ~/.config, as the XDG base-directory rule
  // requires.
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + "/.config";
  return base + QStringLiteral("/zofrin/zofrin.ini");
}

void RecentFileList::Load(const QString& settingsPath) {
  m_paths.clear();
  // Entries are placed by their number, so File3 is third whatever order the lines come in, and a
  // repeated key overwrites the earlier one.
  QString entries[kSize];
  bool inSection = false;
  for (const QString& line : ReadLines(settingsPath)) {
    if (IsSectionLine(line)) {
      inSection = SectionName(line).compare(kSection, Qt::CaseInsensitive) == 0;
      continue;
    }
    const int equals = line.indexOf(QLatin1Char('='));
    if (!inSection || equals < 0) continue;
    const QString key = line.left(equals).trimmed();
    if (!key.startsWith(QStringLiteral("File"), Qt::CaseInsensitive)) continue;
    bool ok = false;
    // Keys whose suffix is not a number, or is outside 1 to kSize, are skipped.
    const int number = key.mid(4).toInt(&ok);
    if (ok && number >= 1 && number <= kSize)
      entries[number - 1] = PathOfSettingsValue(line.mid(equals + 1).trimmed());
  }
  for (const QString& entry : entries) {
    // Gaps and repeated paths are dropped, so even a hand-edited file gives a dense list with no
    // duplicates.
    if (!entry.isEmpty() && !m_paths.contains(entry)) m_paths << entry;
  }
}

bool RecentFileList::Save(const QString& settingsPath) const {
  QStringList out;
  bool inSection = false;
  bool written = false;
  auto writeSection = [&] {
    out << QLatin1Char('[') + kSection + QLatin1Char(']');
    for (int i = 0; i < m_paths.size(); ++i) {
      out << QStringLiteral("File%1=%2").arg(i + 1).arg(SettingsValue(m_paths[i]));
    }
    written = true;
  };
  for (const QString& line : ReadLines(settingsPath)) {
    if (IsSectionLine(line)) {
      inSection = SectionName(line).compare(kSection, Qt::CaseInsensitive) == 0;
      // The first section with this name is replaced in place by the current list. Its old lines,
      // and any later section with the same name, are dropped, because inSection stays true for
      // them.
      if (inSection) {
        if (!written) writeSection();
        continue;
      }
    }
    if (!inSection) out << line;
  }
  if (!written) {
    // A blank line separates the appended section, unless the file is empty or already ends in
    // one.
    if (!out.isEmpty() && !out.last().isEmpty()) out << QString();
    writeSection();
  }
  return settings::WriteLines(settingsPath, out);
}

}  // namespace zofrin
