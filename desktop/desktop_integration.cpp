#include "desktop/desktop_integration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include "desktop/application_id.h"
#include "framework/icons.h"

namespace zofrin {
namespace {

const QString& Id() {
  static const QString id = QString::fromLatin1(kApplicationId);
  return id;
}

QString ReadResource(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

QString ReadFile(const QString& path) { return ReadResource(path); }

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(bytes);
  return file.commit();
}

// The desktop's Exec field quotes a path with blanks or special characters.
QString QuoteForExec(const QString& path) {
  static const QString special = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
  for (QChar c : path) {
    if (special.contains(c)) {
      QString quoted = path;
      quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
          .replace(QStringLiteral("\""), QStringLiteral("\\\""))
          .replace(QStringLiteral("`"), QStringLiteral("\\`"))
          .replace(QStringLiteral("$"), QStringLiteral("\\$"));
      return QLatin1Char('"') + quoted + QLatin1Char('"');
    }
  }
  return path;
}

// An installation for everyone: the entry and the file type in a data folder
// other than the user's. It is the program the desktop starts, whichever
// program asks.
bool Installed() {
  const QStringList folders =
      QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
  const QString user = DesktopIntegration::UserDataFolder();
  for (const QString& folder : folders) {
    if (QDir(folder) == QDir(user)) continue;
    if (QFileInfo::exists(folder + QStringLiteral("/applications/") + Id() +
                          QStringLiteral(".desktop")) &&
        QFileInfo::exists(folder + QStringLiteral("/mime/packages/zofrin.xml"))) {
      return true;
    }
  }
  return false;
}

// Tells the entries written here from one the user made or a per-user
// installation put in the same place, which are left alone.
const QString& Mark() {
  static const QString mark = QStringLiteral("X-Zofrin-Registered=true");
  return mark;
}

// The entry without its Exec line and the mark.
QString Body(const QString& entry) {
  QStringList lines = entry.split(QLatin1Char('\n'));
  lines.removeIf([](const QString& line) {
    return line.startsWith(QStringLiteral("Exec=")) || line == Mark();
  });
  return lines.join(QLatin1Char('\n'));
}

// Entries written before they carried the mark are what would be written now
// for their program.
bool WrittenHere(const QString& entry) {
  return entry.split(QLatin1Char('\n')).contains(Mark()) ||
         Body(entry) == Body(DesktopIntegration::DesktopEntry(QString()));
}

constexpr int kIconSizes[] = {16, 32, 48, 64, 128};

QString EntryPath(const QString& data) {
  return data + QStringLiteral("/applications/") + Id() + QStringLiteral(".desktop");
}

QString MimePath(const QString& data) { return data + QStringLiteral("/mime/packages/zofrin.xml"); }

QString IconPath(const QString& data, int size, const QString& kind, const QString& name) {
  return data + QStringLiteral("/icons/hicolor/%1x%1/%2/%3.png").arg(size).arg(kind, name);
}

// Let the desktop know; both tools are optional.
void UpdateDesktopCaches(const QString& data) {
  const QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
  if (!mimeTool.isEmpty()) QProcess::startDetached(mimeTool, {data + QStringLiteral("/mime")});
  const QString desktopTool =
      QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  if (!desktopTool.isEmpty()) {
    QProcess::startDetached(desktopTool, {data + QStringLiteral("/applications")});
  }
}

// Earlier versions registered the program as "zofrin": their entry and
// icons would show a second, stale Zofrin beside the current one.
void RemoveOldRegistration(const QString& data) {
  const QString oldEntry = data + QStringLiteral("/applications/zofrin.desktop");
  if (ReadFile(oldEntry).contains(QStringLiteral("MimeType=application/x-zofrin-list;"))) {
    QFile::remove(oldEntry);
  }
  for (int size : kIconSizes)
    QFile::remove(IconPath(data, size, QStringLiteral("apps"), QStringLiteral("zofrin")));
}

void RemoveRegistration(const QString& data) {
  QFile::remove(EntryPath(data));
  QFile::remove(MimePath(data));
  for (int size : kIconSizes) {
    QFile::remove(IconPath(data, size, QStringLiteral("apps"), Id()));
    QFile::remove(IconPath(data, size, QStringLiteral("mimetypes"),
                           QStringLiteral("application-x-zofrin-list")));
  }
  UpdateDesktopCaches(data);
}

}  // namespace

QString DesktopIntegration::UserDataFolder() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + "/.local/share";
  return base;
}

QString DesktopIntegration::DesktopEntry(const QString& programPath) {
  QString entry = ReadResource(QStringLiteral(":/resources/zofrin.desktop"));
  entry.replace(QStringLiteral("Exec=zofrin %f"),
                QStringLiteral("Exec=") + QuoteForExec(programPath) + QStringLiteral(" %f"));
  // D-Bus activation needs a service file naming the program, which only an
  // installation brings; a user-level entry starts the program by its Exec
  // line, and the program passes the request on to a running one itself.
  entry.remove(QStringLiteral("DBusActivatable=true\n"));
  return entry + Mark() + QLatin1Char('\n');
}

bool DesktopIntegration::Refresh(const QString& programPath) {
  if (qEnvironmentVariableIsSet("ZOFRIN_NO_REGISTER")) return false;
  const QString data = UserDataFolder();
  RemoveOldRegistration(data);
  const QString current = ReadFile(EntryPath(data));
  if (!current.isEmpty() && !WrittenHere(current)) return false;
  if (Installed()) {
    // Left by a program that could not remove it when it ended, the entry
    // would start that program from the menu instead of the installed one.
    if (!current.isEmpty()) RemoveRegistration(data);
    return false;
  }
  if (programPath.isEmpty()) return false;
  const QString wanted = DesktopEntry(programPath);
  if (current == wanted && QFileInfo::exists(MimePath(data))) return true;

  WriteFile(EntryPath(data), wanted.toUtf8());
  WriteFile(MimePath(data), ReadResource(QStringLiteral(":/resources/zofrin-mime.xml")).toUtf8());
  for (int size : kIconSizes) {
    const QString app = IconPath(data, size, QStringLiteral("apps"), Id());
    const QString file = IconPath(data, size, QStringLiteral("mimetypes"),
                                  QStringLiteral("application-x-zofrin-list"));
    QDir().mkpath(QFileInfo(app).absolutePath());
    QDir().mkpath(QFileInfo(file).absolutePath());
    ProgramPixmap(size).save(app);
    ListFilePixmap(size).save(file);
  }
  UpdateDesktopCaches(data);
  return true;
}

void DesktopIntegration::Unregister(const QString& programPath) {
  const QString data = UserDataFolder();
  // Another program may have registered itself in the meantime.
  if (ReadFile(EntryPath(data)) == DesktopEntry(programPath)) RemoveRegistration(data);
}

}  // namespace zofrin
