// The guide for the desktop's help viewer: the page made from markdown,
// the page made from the README itself, and when Help opens the viewer
// rather than the program's own window.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "app/guide.h"
#include "app/help_window.h"
#include "app/main_frame.h"
#include "app/zofrin_doc.h"
#include "gui_test_support.h"

using namespace zofrin;

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes,
               QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
         file.setPermissions(permissions);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QString& value)
      : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {
    qputenv(name, QFile::encodeName(value));
  }
  ~ScopedEnv() {
    if (m_had) {
      qputenv(m_name, m_old);
    } else {
      qunsetenv(m_name);
    }
  }

 private:
  const char* m_name;
  QByteArray m_old;
  bool m_had;
};

}  // namespace

class HelpTest : public QObject {
  Q_OBJECT

 private slots:
  // Headings nest as sections, each level closing the deeper ones before
  // it; the page and each section with sections list them first; text
  // keeps its kind and is escaped; a picture goes to figures/ with its
  // alternative text.
  void markdownBecomesAMallardPage() {
    const QString markdown = QStringLiteral(
        "# Title\n\n"
        "![Shot & more](resources/help/shot.png)\n\n"
        "## One & two\n\n"
        "Text with **bold**, *italic*, `a<b>&c` and a [link](https://example.org/?a=1&b=2).\n\n"
        "### Deeper\n\n"
        "- first\n- second\n\n"
        "1. step\n2. next\n\n"
        "## One & two\n\n"
        "Last.\n");
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\"?>"
        "<page xmlns=\"http://projectmallard.org/1.0/\" type=\"topic\" id=\"index\">"
        "<title>Title</title>"
        "<p><media type=\"image\" src=\"figures/shot.png\">Shot &amp; more</media></p>"
        "<links type=\"section\"/>"
        "<section id=\"one-two\"><title>One &amp; two</title>"
        "<p>Text with <em style=\"strong\">bold</em>, <em>italic</em>, "
        "<code>a&lt;b&gt;&amp;c</code>"
        " and a <link href=\"https://example.org/?a=1&amp;b=2\">link</link>.</p>"
        "<links type=\"section\"/>"
        "<section id=\"deeper\"><title>Deeper</title>"
        "<list><item><p>first</p></item><item><p>second</p></item></list>"
        "<list type=\"numbered\"><item><p>step</p></item><item><p>next</p></item></list>"
        "</section></section>"
        "<section id=\"one-two-2\"><title>One &amp; two</title><p>Last.</p></section>"
        "</page>\n");
    QCOMPARE(MallardGuide(markdown), expected);
  }

  // The page made from the README is well formed, has a section for every
  // heading of the guide, and its pictures are among the shipped ones.
  void readmeGuideBecomesAPage() {
    QFile readme(QStringLiteral(":/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString guide = GuideFromReadme(QString::fromUtf8(readme.readAll()));
    QStringList headings;
    static const QRegularExpression heading(QStringLiteral("^#{2,6} (.+)$"),
                                            QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& match : heading.globalMatch(guide)) {
      headings << match.captured(1);
    }
    QVERIFY(headings.size() >= 5);

    QXmlStreamReader xml(MallardGuide(guide));
    QStringList titles, pictures;
    int depth = 0, deepest = 0;
    while (!xml.atEnd()) {
      xml.readNext();
      if (xml.isStartElement() && xml.name() == QStringLiteral("section")) {
        deepest = std::max(deepest, ++depth);
      } else if (xml.isEndElement() && xml.name() == QStringLiteral("section")) {
        --depth;
      } else if (xml.isStartElement() && xml.name() == QStringLiteral("title")) {
        titles << xml.readElementText(QXmlStreamReader::IncludeChildElements);
      } else if (xml.isStartElement() && xml.name() == QStringLiteral("media")) {
        pictures << xml.attributes().value(QStringLiteral("src")).toString();
      }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(titles.takeFirst(), QStringLiteral("Zofrin"));
    QCOMPARE(titles, headings);
    QCOMPARE(deepest, 2);
    QVERIFY(!pictures.isEmpty());
    for (const QString& picture : pictures) {
      QVERIFY2(QFile::exists(QStringLiteral(":/resources/help/") + picture.section('/', -1)),
               qPrintable(picture));
    }
  }

  // The viewer is used only when both it and the installed guide are found.
  void helpViewerNeedsViewerAndGuide_data() {
    QTest::addColumn<bool>("viewer");
    QTest::addColumn<bool>("guide");
    QTest::newRow("both") << true << true;
    QTest::newRow("no viewer") << false << true;
    QTest::newRow("no guide") << true << false;
  }
  void helpViewerNeedsViewerAndGuide() {
    QFETCH(bool, viewer);
    QFETCH(bool, guide);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("share/help/C/zofrin")));
    if (viewer) {
      QVERIFY(WriteFile(dir.filePath(QStringLiteral("bin/yelp")), "#!/bin/sh\n",
                        QFile::ReadOwner | QFile::ExeOwner));
    }
    if (guide) {
      QVERIFY(WriteFile(dir.filePath(QStringLiteral("share/help/C/zofrin/index.page")), "<page/>"));
    }
    const ScopedEnv path("PATH", dir.filePath(QStringLiteral("bin")));
    const ScopedEnv data("XDG_DATA_DIRS", dir.filePath(QStringLiteral("share")));
    const std::optional<QStringList> command = DesktopHelpCommand();
    QCOMPARE(command.has_value(), viewer && guide);
    if (command) {
      QCOMPARE(*command, QStringList({dir.filePath(QStringLiteral("bin/yelp")),
                                      QStringLiteral("help:zofrin")}));
    }
  }

  // Help starts the viewer on the guide and opens no window of its own.
  void helpOpensTheViewer() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("share/help/C/zofrin")));
    const QString said = dir.filePath(QStringLiteral("said"));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("bin/yelp")),
                      "#!/bin/sh\necho \"$@\" > " + QFile::encodeName(said) + ".new && mv " +
                          QFile::encodeName(said) + ".new " + QFile::encodeName(said) + "\n",
                      QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("share/help/C/zofrin/index.page")), "<page/>"));
    const ScopedEnv path("PATH", dir.filePath(QStringLiteral("bin")) + ":/usr/bin:/bin");
    const ScopedEnv data("XDG_DATA_DIRS", dir.filePath(QStringLiteral("share")));

    CZofrinDoc document;
    CMainFrame frame(&document);
    frame.ShowHelp();
    QTRY_VERIFY(QFile::exists(said));
    QFile file(said);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("help:zofrin\n"));
    QVERIFY(!frame.findChild<HelpWindow*>());
  }
};

ZOFRIN_GUI_TEST_MAIN(HelpTest)
#include "help_test.moc"
