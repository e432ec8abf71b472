// The desktop's shared recently used files: what an opened or saved list
// adds to recently-used.xbel, and what stays there of other programs.
#include <QTest>
#include <QXmlStreamReader>

#include "app/main_frame.h"
#include "app/zofrin_app.h"
#include "desktop/recently_used.h"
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

// Another program's file, and an earlier entry for the list.
const char kOtherPrograms[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n"
    "  <bookmark href=\"file:///home/ann/letter%20one.odt\" added=\"2024-01-02T10:00:00.000000Z\" modified=\"2024-01-02T10:00:00.000000Z\" visited=\"2024-01-02T10:00:00.000000Z\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"application/vnd.oasis.opendocument.text\"/>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"Writer\" exec=\"&apos;writer %u&apos;\" modified=\"2024-01-02T10:00:00.000000Z\" count=\"3\"/>\n"
    "        </bookmark:applications>\n"
    "        <bookmark:private/>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"
    "  <bookmark href=\"LIST_URI\" added=\"2023-05-06T07:08:09.000000Z\" modified=\"2023-05-06T07:08:09.000000Z\" visited=\"2023-05-06T07:08:09.000000Z\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"application/octet-stream\"/>\n"
    "        <bookmark:groups><bookmark:group>Files</bookmark:group></bookmark:groups>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"Files\" exec=\"&apos;files %u&apos;\" modified=\"2023-05-06T07:08:09.000000Z\" count=\"1\"/>\n"
    "          <bookmark:application name=\"Zofrin\" exec=\"&apos;zofrin %f&apos;\" modified=\"2023-05-06T07:08:09.000000Z\" count=\"4\"/>\n"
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

  // No file yet, and a damaged one: either way a valid file with the list.
  void startsAnew_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("damaged") << QByteArray("<?xml version=\"1.0\"?>\n<xbel><bookmark href=");
    QTest::newRow("not xbel") << QByteArray("<html/>");
  }

  void startsAnew() {
    QFETCH(QByteArray, before);
    if (!before.isEmpty()) WriteBytes(RecentlyUsed::FilePath(), before);
    QVERIFY(RecentlyUsed::Add(m_list, "application/x-zofrin-list", "Zofrin", "zofrin %f"));
    bool valid = false;
    const QList<Bookmark> bookmarks = ReadBookmarks(RecentlyUsed::FilePath(), &valid);
    QVERIFY(valid);
    QCOMPARE(bookmarks.size(), 1);
    QCOMPARE(bookmarks[0].href, m_uri);
    QVERIFY(m_uri.contains("my%20list.lse"));
    QCOMPARE(bookmarks[0].mimeType, QStringLiteral("application/x-zofrin-list"));
    QCOMPARE(bookmarks[0].applications, QStringList{"Zofrin|'zofrin %f'|1"});
    QVERIFY(!QFile::exists(RecentlyUsed::FilePath() + ".lock"));
  }

  // Other files' entries stay as they were; the list's own entry keeps
  // when it was first added and the other programs that used it, and its
  // count goes up.
  void keepsOtherEntries() {
    QByteArray before(kOtherPrograms);
    before.replace("LIST_URI", m_uri.toUtf8());
    WriteBytes(RecentlyUsed::FilePath(), before);
    QVERIFY(RecentlyUsed::Add(m_list, "application/x-zofrin-list", "Zofrin", "zofrin %f"));
    const QByteArray after = ReadBytes(RecentlyUsed::FilePath());
    // The other program's bookmark as it was, down to its private flag
    // (an apostrophe may come back unescaped).
    const int start = before.indexOf("  <bookmark href=\"file:///home/ann");
    const int end = before.indexOf("</bookmark>", start) + 11;
    QVERIFY2(after.contains(before.mid(start, end - start).replace("&apos;", "'")),
             after.constData());

    const QList<Bookmark> bookmarks = ReadBookmarks(RecentlyUsed::FilePath());
    QCOMPARE(bookmarks.size(), 2);
    QCOMPARE(bookmarks[0].href, QStringLiteral("file:///home/ann/letter%20one.odt"));
    QCOMPARE(bookmarks[1].href, m_uri);
    QCOMPARE(bookmarks[1].added, QStringLiteral("2023-05-06T07:08:09.000000Z"));
    QCOMPARE(bookmarks[1].mimeType, QStringLiteral("application/x-zofrin-list"));
    QCOMPARE(bookmarks[1].applications,
             (QStringList{"Files|'files %u'|1", "Zofrin|'zofrin %f'|5"}));
    QCOMPARE(bookmarks[1].groups, (QStringList{"Files", "Zofrin"}));
  }

  // The program records each list it opens or saves, and nothing when a
  // recent file that is gone leaves its menu.
  void openAndSaveAreRecorded() {
    CZofrinApp app;
    QVERIFY(app.InitInstance({}));
    DocumentController* controller = app.MainFrame()->Controller();
    QVERIFY(!QFile::exists(RecentlyUsed::FilePath()));

    QVERIFY(controller->OpenDocumentFile(m_list, false));
    QList<Bookmark> bookmarks = ReadBookmarks(RecentlyUsed::FilePath());
    QCOMPARE(bookmarks.size(), 1);
    QCOMPARE(bookmarks[0].href, m_uri);
    QCOMPARE(bookmarks[0].mimeType, QStringLiteral("application/x-zofrin-list"));
    QVERIFY(bookmarks[0].applications.value(0).startsWith(
        "Zofrin|'" + QApplication::applicationFilePath() + " %f'|1"));

    const QString saved = m_dir.filePath("saved.lse");
    FileDialogs::QueueAnswer({saved});
    QVERIFY(controller->OnFileSaveAs());
    bookmarks = ReadBookmarks(RecentlyUsed::FilePath());
    QCOMPARE(bookmarks.size(), 2);
    QCOMPARE(bookmarks[1].href, QUrl::fromLocalFile(saved).toString());

    // A recent file that is gone is dropped from the menu, not recorded.
    const QString gone = m_dir.filePath("gone.lse");
    WriteBytes(gone, ListBytes({}));
    QVERIFY(controller->OpenDocumentFile(gone, false));
    QFile::remove(gone);
    QFile::remove(RecentlyUsed::FilePath());
    QVERIFY(controller->OpenDocumentFile(saved, false));
    QFile::remove(RecentlyUsed::FilePath());
    QVERIFY(!controller->OnRecentFile(1));
    MessageBoxes::TakeShown();
    QVERIFY(!QFile::exists(RecentlyUsed::FilePath()));
  }

 private:
  QTemporaryDir m_dir;
  QString m_list;
  QString m_uri;
};

ZOFRIN_GUI_TEST_MAIN(RecentlyUsedTest)
#include "recently_used_test.moc"
