// The desktop's shared recently used files: what an opened or saved list
// adds to recently-used.xbel, and what stays there of other programs.
#include "desktop/recently_used.h"

#include <glib.h>

#include <QLockFile>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>

#include "app/main_frame.h"
#include "app/zofrin_app.h"
#include "framework/document_controller.h"
#include "gui_test_support.h"

using namespace zofrin;
using namespace zofrin::test;

namespace {

// One bookmark as file choosers read it.
struct Bookmark {
  QString href;
  QString added;
  QString mimeType;
  QStringList applications;  // "name|exec|count"
  QStringList groups;
};

QList<Bookmark> ReadBookmarks(const QString& path, bool* valid = nullptr) {
  QFile file(path);
  QList<Bookmark> bookmarks;
  if (!file.open(QIODevice::ReadOnly)) return bookmarks;
  const QString ns = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
  QXmlStreamReader reader(&file);
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes a = reader.attributes();
    if (reader.name() == QStringLiteral("bookmark") && reader.namespaceUri().isEmpty()) {
      bookmarks.append({a.value("href").toString(), a.value("added").toString(), {}, {}, {}});
    } else if (reader.name() == QStringLiteral("mime-type") && !bookmarks.isEmpty()) {
      bookmarks.last().mimeType = a.value("type").toString();
    } else if (reader.name() == QStringLiteral("application") && reader.namespaceUri() == ns) {
      bookmarks.last().applications << a.value("name").toString() + "|" +
                                           a.value("exec").toString() + "|" +
                                           a.value("count").toString();
    } else if (reader.name() == QStringLiteral("group") && reader.namespaceUri() == ns) {
      bookmarks.last().groups << reader.readElementText();
    }
  }
  if (valid) *valid = !reader.hasError();
  return bookmarks;
}

// The file as GLib, and so the desktop's file choosers, read it: each
// bookmark's URI, or nothing when GLib cannot read the file.
struct GlibBookmarks {
  std::unique_ptr<GBookmarkFile, void (*)(GBookmarkFile*)> file{g_bookmark_file_new(),
                                                                g_bookmark_file_free};
  bool loaded = false;
  QStringList uris;

  explicit GlibBookmarks(const QString& path) {
    loaded = g_bookmark_file_load_from_file(file.get(), QFile::encodeName(path), nullptr);
    gsize count = 0;
    gchar** all = g_bookmark_file_get_uris(file.get(), &count);
    for (gsize i = 0; i < count; ++i) uris << QString::fromUtf8(all[i]);
    g_strfreev(all);
    uris.sort();
  }
  GBookmarkFile* get() const { return file.get(); }
};

// A file whose root declares the bookmark namespace as the default one,
// with `count` entries.
QByteArray DefaultNamespaceFile(int count) {
  QByteArray bytes =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xbel version=\"1.0\" xmlns=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
      "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
      "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (int i = 0; i < count; ++i) {
    bytes += "  <bookmark href=\"file:///home/ann/doc" + QByteArray::number(i) +
             ".txt\" added=\"2024-01-02T10:00:00Z\" modified=\"2024-01-02T10:00:00Z\""
             " visited=\"2024-01-02T10:00:00Z\">\n"
             "    <info><metadata owner=\"http://freedesktop.org\">\n"
             "      <mime:mime-type type=\"text/plain\"/>\n"
             "      <bookmark:applications><bookmark:application name=\"Editor\""
             " exec=\"&apos;editor %u&apos;\" modified=\"2024-01-02T10:00:00Z\" count=\"2\"/>"
             "</bookmark:applications>\n"
             "    </metadata></info>\n  </bookmark>\n";
  }
  return bytes + "</xbel>\n";
}

// Another program's file, and an earlier entry for the list.
const char kOtherPrograms[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n"
    "  <bookmark href=\"file:///home/ann/letter%20one.odt\" added=\"2024-01-02T10:00:00.000000Z\" "
    "modified=\"2024-01-02T10:00:00.000000Z\" visited=\"2024-01-02T10:00:00.000000Z\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"application/vnd.oasis.opendocument.text\"/>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"Writer\" exec=\"&apos;writer %u&apos;\" "
    "modified=\"2024-01-02T10:00:00.000000Z\" count=\"3\"/>\n"
    "        </bookmark:applications>\n"
    "        <bookmark:private/>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"
    "  <bookmark href=\"LIST_URI\" added=\"2023-05-06T07:08:09.000000Z\" "
    "modified=\"2023-05-06T07:08:09.000000Z\" visited=\"2023-05-06T07:08:09.000000Z\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"application/octet-stream\"/>\n"
    "        <bookmark:groups><bookmark:group>Files</bookmark:group></bookmark:groups>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"Files\" exec=\"&apos;files %u&apos;\" "
    "modified=\"2023-05-06T07:08:09.000000Z\" count=\"1\"/>\n"
    "          <bookmark:application name=\"Zofrin\" exec=\"&apos;zofrin %f&apos;\" "
    "modified=\"2023-05-06T07:08:09.000000Z\" count=\"4\"/>\n"
    "        </bookmark:applications>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"
    "</xbel>\n";

}  // namespace

class RecentlyUsedTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_list = m_dir.filePath("my list.lse");
    WriteBytes(m_list, ListBytes({"ann@example.com"}));
    m_uri = QString::fromLatin1(QUrl::fromLocalFile(m_list).toEncoded());
  }

  void init() {
    UseScriptedUi();
    QFile::remove(RecentlyUsed::FilePath());
    QFile::remove(SettingsFile());
  }

  void filePathFollowsXdgDataHome() {
    QCOMPARE(RecentlyUsed::FilePath(),
             qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/recently-used.xbel"));
  }

  // No file yet, or an empty one: a valid file with the list.
  void startsAnew_data() {
    QTest::addColumn<bool>("empty");
    QTest::newRow("missing") << false;
    QTest::newRow("empty") << true;
  }

  void startsAnew() {
    QFETCH(bool, empty);
    if (empty) WriteBytes(RecentlyUsed::FilePath(), {});
    QVERIFY(RecentlyUsed::Add(m_list, "application/x-zofrin-list", "Zofrin", "zofrin %f"));
    bool valid = false;
    const QList<Bookmark> bookmarks = ReadBookmarks(RecentlyUsed::FilePath(), &valid);
    QVERIFY(valid);
    QCOMPARE(bookmarks.size(), 1);
    QCOMPARE(bookmarks[0].href, m_uri);
    QVERIFY(m_uri.contains("my%20list.lse"));
    QCOMPARE(bookmarks[0].mimeType, QStringLiteral("application/x-zofrin-list"));
    QCOMPARE(bookmarks[0].applications, QStringList{"Zofrin|'zofrin %f'|1"});
    QCOMPARE(GlibBookmarks(RecentlyUsed::FilePath()).uris, QStringList{m_uri});
    QVERIFY(!QFile::exists(RecentlyUsed::FilePath() + ".lock"));
  }

  // A file GLib cannot read is another program's business: it stays byte
  // for byte, and the list gets no entry.
  void leavesWhatItCannotReadAlone_data() {
    QTest::addColumn<QByteArray>("before");
    const QByteArray whole(kOtherPrograms);
    QTest::newRow("truncated") << whole.left(whole.size() / 2);
    QTest::newRow("trailing bytes") << whole + "<bookmark";
    QTest::newRow("not xbel") << QByteArray("<html/>");
    QByteArray latin1 = whole;
    latin1.replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"")
        .replace("letter%20one.odt\"", "letter%20one.odt\" title=\"Caf\xe9\"");
    QTest::newRow("Latin-1") << latin1;
  }

  void leavesWhatItCannotReadAlone() {
    QFETCH(QByteArray, before);
    WriteBytes(RecentlyUsed::FilePath(), before);
    QVERIFY(!RecentlyUsed::Add(m_list, "application/x-zofrin-list", "Zofrin", "zofrin %f"));
    QCOMPARE(ReadBytes(RecentlyUsed::FilePath()), before);
    QVERIFY(!QFile::exists(RecentlyUsed::FilePath() + ".lock"));
  }

  // A root that declares the bookmark namespace as its default: every entry
  // GLib reads is still there afterwards, with the list's beside them.
  void keepsAFileWithADefaultNamespace() {
    WriteBytes(RecentlyUsed::FilePath(), DefaultNamespaceFile(20));
    const QStringList before = GlibBookmarks(RecentlyUsed::FilePath()).uris;
    QCOMPARE(before.size(), 20);
    QVERIFY(RecentlyUsed::Add(m_list, "application/x-zofrin-list", "Zofrin", "zofrin %f"));
    QStringList expected = before;
    expected << m_uri;
    expected.sort();
    const GlibBookmarks after(RecentlyUsed::FilePath());
    QCOMPARE(after.uris, expected);
    QCOMPARE(g_bookmark_file_get_application_info(after.get(), "file:///home/ann/doc7.txt",
                                                  "Editor", nullptr, nullptr, nullptr, nullptr),
             TRUE);
  }

  // Other files' entries stay as GLib keeps them; the list's own entry
  // keeps when it was first added and the other programs that used it, and
  // its count goes up.
  void keepsOtherEntries() {
    QByteArray before(kOtherPrograms);
    before.replace("LIST_URI", m_uri.toUtf8());
    WriteBytes(RecentlyUsed::FilePath(), before);
    QVERIFY(RecentlyUsed::Add(m_list, "application/x-zofrin-list", "Zofrin", "zofrin %f"));

    const GlibBookmarks after(RecentlyUsed::FilePath());
    const char* other = "file:///home/ann/letter%20one.odt";
    QVERIFY(g_bookmark_file_get_is_private(after.get(), other, nullptr));
    gchar* mime = g_bookmark_file_get_mime_type(after.get(), other, nullptr);
    QCOMPARE(QString::fromUtf8(mime), QStringLiteral("application/vnd.oasis.opendocument.text"));
    g_free(mime);

    const QList<Bookmark> bookmarks = ReadBookmarks(RecentlyUsed::FilePath());
    QCOMPARE(bookmarks.size(), 2);
    QCOMPARE(bookmarks[0].href, QString::fromLatin1(other));
    QCOMPARE(bookmarks[0].applications, QStringList{"Writer|'writer %u'|3"});
    QCOMPARE(bookmarks[1].href, m_uri);
    QVERIFY2(bookmarks[1].added.startsWith(QStringLiteral("2023-05-06T07:08:09")),
             qPrintable(bookmarks[1].added));
    QCOMPARE(bookmarks[1].mimeType, QStringLiteral("application/x-zofrin-list"));
    QCOMPARE(bookmarks[1].applications,
             (QStringList{"Files|'files %u'|1", "Zofrin|'zofrin %f'|5"}));
    QCOMPARE(bookmarks[1].groups, (QStringList{"Files", "Zofrin"}));
  }

  // The record is written on a thread of its own: the caller goes on while
  // another program holds the lock, and the record follows once it is let
  // go. Done on the caller's thread, it would have given up on the lock.
  void recordsOffTheCallersThread() {
    QLockFile other(RecentlyUsed::FilePath() + ".lock");
    QVERIFY(other.tryLock(0));
    RecentlyUsed::AddInBackground(m_list, "application/x-zofrin-list", "Zofrin", "zofrin %f");
    QVERIFY(!QFile::exists(RecentlyUsed::FilePath()));
    other.unlock();
    RecentlyUsed::WaitForBackground();
    QCOMPARE(GlibBookmarks(RecentlyUsed::FilePath()).uris, QStringList{m_uri});
  }

  // The program records each list it opens or saves, and nothing when a
  // recent file that is gone leaves its menu.
  void openAndSaveAreRecorded() {
    CZofrinApp app;
    QVERIFY(app.InitInstance({}));
    DocumentController* controller = app.MainFrame()->Controller();
    QVERIFY(!QFile::exists(RecentlyUsed::FilePath()));

    QVERIFY(controller->OpenDocumentFile(m_list, false));
    RecentlyUsed::WaitForBackground();
    QList<Bookmark> bookmarks = ReadBookmarks(RecentlyUsed::FilePath());
    QCOMPARE(bookmarks.size(), 1);
    QCOMPARE(bookmarks[0].href, m_uri);
    QCOMPARE(bookmarks[0].mimeType, QStringLiteral("application/x-zofrin-list"));
    QVERIFY(bookmarks[0].applications.value(0).startsWith(
        "Zofrin|'" + QApplication::applicationFilePath() + " %f'|1"));

    const QString saved = m_dir.filePath("saved.lse");
    FileDialogs::QueueAnswer({saved});
    QVERIFY(controller->OnFileSaveAs());
    RecentlyUsed::WaitForBackground();
    bookmarks = ReadBookmarks(RecentlyUsed::FilePath());
    QCOMPARE(bookmarks.size(), 2);
    QCOMPARE(bookmarks[1].href, QUrl::fromLocalFile(saved).toString());

    // A recent file that is gone is dropped from the menu, not recorded.
    const QString gone = m_dir.filePath("gone.lse");
    WriteBytes(gone, ListBytes({}));
    QVERIFY(controller->OpenDocumentFile(gone, false));
    QFile::remove(gone);
    RecentlyUsed::WaitForBackground();
    QFile::remove(RecentlyUsed::FilePath());
    QVERIFY(controller->OpenDocumentFile(saved, false));
    RecentlyUsed::WaitForBackground();
    QFile::remove(RecentlyUsed::FilePath());
    QVERIFY(!controller->OnRecentFile(1));
    MessageBoxes::TakeShown();
    RecentlyUsed::WaitForBackground();
    QVERIFY(!QFile::exists(RecentlyUsed::FilePath()));
  }

 private:
  QTemporaryDir m_dir;
  QString m_list;
  QString m_uri;
};

ZOFRIN_GUI_TEST_MAIN(RecentlyUsedTest)
#include "recently_used_test.moc"
