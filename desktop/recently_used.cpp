#include "desktop/recently_used.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <optional>

#include "desktop/desktop_integration.h"

namespace zofrin {
namespace {

const QString kBookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
// Another program holding the lock longer than this is passed over.
constexpr int kLockWaitMs = 2000;

struct Application {
  QXmlStreamAttributes attributes;
};

// What our entry becomes: the time it was first added and the other
// programs' registrations and groups are kept from the earlier entry.
struct Entry {
  QString uri;
  QString mimeType;
  QString name;
  QString exec;
  QString now;
  QString added;
  int count = 0;
  QList<QXmlStreamAttributes> otherApplications;
  QStringList groups;
};

bool SameFile(const QString& href, const QString& uri) {
  return QUrl(href).adjusted(QUrl::NormalizePathSegments) ==
         QUrl(uri).adjusted(QUrl::NormalizePathSegments);
}

QString ShellQuoted(QString text) {
  text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Reads the earlier entry for the same file, positioned on its start tag,
// up to its end tag.
void ReadEntry(QXmlStreamReader& reader, Entry& entry) {
  entry.added = reader.attributes().value(QStringLiteral("added")).toString();
  int depth = 1;
  while (depth > 0 && !reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::EndElement) {
      --depth;
    } else if (token == QXmlStreamReader::StartElement) {
      ++depth;
      if (reader.namespaceUri() != kBookmarkNs) continue;
      if (reader.name() == QStringLiteral("application")) {
        const QXmlStreamAttributes attributes = reader.attributes();
        if (attributes.value(QStringLiteral("name")) == entry.name) {
          entry.count = attributes.value(QStringLiteral("count")).toInt();
        } else {
          entry.otherApplications << attributes;
        }
      } else if (reader.name() == QStringLiteral("group")) {
        const QString group = reader.readElementText();
        --depth;  // readElementText() consumed the end tag
        if (!entry.groups.contains(group)) entry.groups << group;
      }
    }
  }
}

void WriteEntry(QXmlStreamWriter& writer, Entry entry) {
  if (entry.added.isEmpty()) entry.added = entry.now;
  if (!entry.groups.contains(entry.name)) entry.groups << entry.name;
  writer.writeStartElement(QStringLiteral("bookmark"));
  writer.writeAttribute(QStringLiteral("href"), entry.uri);
  writer.writeAttribute(QStringLiteral("added"), entry.added);
  writer.writeAttribute(QStringLiteral("modified"), entry.now);
  writer.writeAttribute(QStringLiteral("visited"), entry.now);
  writer.writeStartElement(QStringLiteral("info"));
  writer.writeStartElement(QStringLiteral("metadata"));
  writer.writeAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
  writer.writeEmptyElement(kMimeNs, QStringLiteral("mime-type"));
  writer.writeAttribute(QStringLiteral("type"), entry.mimeType);
  writer.writeStartElement(kBookmarkNs, QStringLiteral("groups"));
  for (const QString& group : entry.groups) {
    writer.writeTextElement(kBookmarkNs, QStringLiteral("group"), group);
  }
  writer.writeEndElement();
  writer.writeStartElement(kBookmarkNs, QStringLiteral("applications"));
  for (const QXmlStreamAttributes& other : entry.otherApplications) {
    writer.writeEmptyElement(kBookmarkNs, QStringLiteral("application"));
    writer.writeAttributes(other);
  }
  writer.writeEmptyElement(kBookmarkNs, QStringLiteral("application"));
  writer.writeAttribute(QStringLiteral("name"), entry.name);
  writer.writeAttribute(QStringLiteral("exec"), ShellQuoted(entry.exec));
  writer.writeAttribute(QStringLiteral("modified"), entry.now);
  writer.writeAttribute(QStringLiteral("count"), QString::number(entry.count + 1));
  writer.writeEndElement();  // applications
  writer.writeEndElement();  // metadata
  writer.writeEndElement();  // info
  writer.writeEndElement();  // bookmark
}

// The earlier file with our entry put in, every other token copied as it
// was; nothing when the earlier file is not a readable XBEL file.
std::optional<QByteArray> Rewrite(const QByteArray& old, Entry entry) {
  QByteArray bytes;
  QXmlStreamWriter writer(&bytes);
  QXmlStreamReader reader(old);
  int depth = 0;
  bool root = false;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      if (depth == 0) {
        if (reader.name() != QStringLiteral("xbel") || !reader.namespaceUri().isEmpty()) return {};
        root = true;
      } else if (depth == 1 && reader.name() == QStringLiteral("bookmark") &&
                 reader.namespaceUri().isEmpty() &&
                 SameFile(reader.attributes().value(QStringLiteral("href")).toString(),
                          entry.uri)) {
        ReadEntry(reader, entry);
        continue;
      }
      ++depth;
    } else if (token == QXmlStreamReader::EndElement) {
      if (--depth == 0) {
        WriteEntry(writer, entry);
        writer.writeCharacters(QStringLiteral("\n"));
      }
    } else if (token == QXmlStreamReader::Invalid) {
      break;
    }
    writer.writeCurrentToken(reader);
  }
  if (reader.hasError() || !root) return {};
  return bytes;
}

QByteArray NewFile(const Entry& entry) {
  QByteArray bytes;
  QXmlStreamWriter writer(&bytes);
  writer.setAutoFormatting(true);
  writer.writeStartDocument();
  writer.writeNamespace(kBookmarkNs, QStringLiteral("bookmark"));
  writer.writeNamespace(kMimeNs, QStringLiteral("mime"));
  writer.writeStartElement(QStringLiteral("xbel"));
  writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
  WriteEntry(writer, entry);
  writer.writeEndElement();
  writer.writeEndDocument();
  return bytes;
}

}  // namespace

QString RecentlyUsed::FilePath() {
  return DesktopIntegration::UserDataFolder() + QStringLiteral("/recently-used.xbel");
}

bool RecentlyUsed::Add(const QString& path, const QString& mimeType, const QString& name,
                       const QString& exec) {
  const QString file = FilePath();
  QDir().mkpath(QFileInfo(file).absolutePath());
  QLockFile lock(file + QStringLiteral(".lock"));
  if (!lock.tryLock(kLockWaitMs)) return false;

  Entry entry;
  entry.uri = QString::fromLatin1(
      QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
  entry.mimeType = mimeType;
  entry.name = name;
  entry.exec = exec;
  entry.now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);

  QByteArray old;
  QFile existing(file);
  if (existing.open(QIODevice::ReadOnly)) old = existing.readAll();
  existing.close();
  const std::optional<QByteArray> rewritten = old.isEmpty() ? std::nullopt : Rewrite(old, entry);

  QSaveFile save(file);
  if (!save.open(QIODevice::WriteOnly)) return false;
  save.write(rewritten ? *rewritten : NewFile(entry));
  return save.commit();
}

}  // namespace zofrin
