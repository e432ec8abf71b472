#include "desktop/recently_used.h"

#include <glib.h>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QThreadPool>
#include <memory>

#include "desktop/desktop_integration.h"
#include "framework/text_codec.h"

namespace zofrin {
namespace {

// Another program holding the lock longer than this is passed over.
constexpr int kLockWaitMs = 2000;

struct BookmarksDeleter {
  void operator()(GBookmarkFile* bookmarks) const { g_bookmark_file_free(bookmarks); }
};
using Bookmarks = std::unique_ptr<GBookmarkFile, BookmarksDeleter>;

// One thread, so that records are written in the order they were made.
QThreadPool& Worker() {
  static QThreadPool* pool = [] {
    auto* made = new QThreadPool;
    made->setMaxThreadCount(1);
    return made;
  }();
  return *pool;
}

// The file's bookmarks; an empty set for a missing file, nothing for a file
// that cannot be read or parsed.
Bookmarks Load(const QString& file) {
  Bookmarks bookmarks(g_bookmark_file_new());
  GError* error = nullptr;
  const std::string name = PathFromQString(file);
  // An empty file holds nothing to keep.
  if (QFileInfo(file).exists() && QFileInfo(file).size() == 0) return bookmarks;
  if (g_bookmark_file_load_from_file(bookmarks.get(), name.c_str(), &error)) return bookmarks;
  const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
  g_error_free(error);
  if (!missing) return nullptr;
  return bookmarks;
}

bool Save(GBookmarkFile* bookmarks, const QString& file) {
  gsize length = 0;
  gchar* data = g_bookmark_file_to_data(bookmarks, &length, nullptr);
  if (data == nullptr) return false;
  QSaveFile save(file);
  const bool written =
      save.open(QIODevice::WriteOnly) &&
      save.write(data, static_cast<qint64>(length)) == static_cast<qint64>(length) && save.commit();
  g_free(data);
  return written;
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
  const Bookmarks bookmarks = Load(file);
  if (!bookmarks) return false;
  const QByteArray uri = FileUriFromPath(QFileInfo(path).absoluteFilePath()).toLatin1();
  const QByteArray nameBytes = name.toUtf8();
  g_bookmark_file_set_mime_type(bookmarks.get(), uri.constData(), mimeType.toUtf8().constData());
  // GLib counts the uses and keeps when the file was first added.
  g_bookmark_file_add_application(bookmarks.get(), uri.constData(), nameBytes.constData(),
                                  exec.toUtf8().constData());
  g_bookmark_file_add_group(bookmarks.get(), uri.constData(), nameBytes.constData());
  return Save(bookmarks.get(), file);
}

void RecentlyUsed::AddInBackground(const QString& path, const QString& mimeType,
                                   const QString& name, const QString& exec) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  Worker().start([absolute, mimeType, name, exec] { Add(absolute, mimeType, name, exec); });
}

void RecentlyUsed::WaitForBackground() { Worker().waitForDone(); }

}  // namespace zofrin
