// The desktop program's command line: switches wherever they stand, unknown
// ones ignored, paths that look like switches, --help and --version.
#include "app/command_line.h"

#include <QTest>

#include "app/main_frame.h"
#include "app/zofrin_app.h"
#include "generated/build_info.h"
#include "gui_test_support.h"

using namespace zofrin;
using namespace zofrin::test;
using Action = CommandLine::Action;

// Registering Action as a metatype lets QTest::addColumn<Action> and QFETCH carry the enum through
// the data rows of parse.
Q_DECLARE_METATYPE(CommandLine::Action)

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before any test or data function, so m_list is already set when parse_data builds
  // its rows. The current folder becomes the temporary folder so that the bare argument "-p" names
  // the file written here.
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_list = m_dir.filePath("a.lse");
    WriteBytes(m_list, ListBytes({"ann@example.com"}));
    // A file named like a switch, in the current folder.
    QDir::setCurrent(m_dir.path());
    WriteBytes(m_dir.filePath("-p"), ListBytes({}));
  }

  void parse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("file");
    QTest::newRow("nothing") << QStringList{} << Action::kRun << "";
    QTest::newRow("a file") << QStringList{m_list} << Action::kRun << m_list;
    QTest::newRow("a file: URL") << QStringList{"file://" + m_list} << Action::kRun << m_list;
    QTest::newRow("a file: URL on localhost")
        << QStringList{"file://localhost" + m_list} << Action::kRun << m_list;
    // Another host, or no absolute path: taken as it stands, like other URIs.
    QTest::newRow("a file: URL on another host") << QStringList{"file://otherhost/tmp/a.lse"}
                                                 << Action::kRun << "file://otherhost/tmp/a.lse";
    QTest::newRow("a relative file: URL")
        << QStringList{"file:a.lse"} << Action::kRun << "file:a.lse";
    QTest::newRow("/p before") << QStringList{"/p", m_list} << Action::kPrint << m_list;
    // The three words after the file are the printer, driver and port, and none of them may become
    // the file.
    QTest::newRow("-pt with printer")
        << QStringList{"-pt", m_list, "printer", "driver", "port"} << Action::kPrint << m_list;
    QTest::newRow("/p after the file") << QStringList{m_list, "/p"} << Action::kPrint << m_list;
    QTest::newRow("unknown switch first")
        << QStringList{"/nonsense", m_list} << Action::kRun << m_list;
    QTest::newRow("unknown switch last") << QStringList{m_list, "--x"} << Action::kRun << m_list;
    // Letter case counts: "/P" is no print switch, and not a file either.
    QTest::newRow("/P") << QStringList{"/P", m_list} << Action::kRun << m_list;
    QTest::newRow("absolute path") << QStringList{"/no/such.lse"} << Action::kRun << "/no/such.lse";
    // This passes only because initTestCase wrote a file called "-p" in the current folder: an
    // existing file wins over the print switch.
    QTest::newRow("existing file named like a switch") << QStringList{"-p"} << Action::kRun << "-p";
    // Every argument after "--" is a file, even one spelled like a switch.
    QTest::newRow("after --") << QStringList{"--", "--help"} << Action::kRun << "--help";
    QTest::newRow("--help anywhere") << QStringList{m_list, "--help"} << Action::kHelp << m_list;
    QTest::newRow("-h") << QStringList{"-h"} << Action::kHelp << "";
    QTest::newRow("--version") << QStringList{"--version"} << Action::kVersion << "";
    // Help is chosen whichever order the two switches come in.
    QTest::newRow("help wins") << QStringList{"--version", "--help"} << Action::kHelp << "";
  }

  // ParseCommandLine returns both the chosen action and the file; each row checks the two
  // together.
  void parse() {
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, file);
    const CommandLine command = ParseCommandLine(arguments);
    QCOMPARE(command.action, action);
    QCOMPARE(command.file, file);
  }

  // CommandLineAnswer gives the text to print for help or version, and an empty string when the
  // program should start normally, as with a file and /p.
  void answers() {
    QVERIFY(CZofrinApp::CommandLineAnswer({"--help"}).startsWith("Usage: zofrin [FILE]\n"));
    // ZOFRIN_VERSION is a string literal, so it joins the surrounding literals at compile time.
    QCOMPARE(CZofrinApp::CommandLineAnswer({"--version"}),
             QStringLiteral("Zofrin " ZOFRIN_VERSION "\n"));
    QVERIFY(CZofrinApp::CommandLineAnswer({m_list, "/p"}).isEmpty());
  }

  // Before the toolkit starts, the program says which display or plugin is
  // missing; a plugin that needs no display, or a Wayland socket, passes.
  void displayProblems_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("socket");
    QTest::addColumn<QString>("answer");
    QTest::newRow("nothing") << QStringList{} << QString() << false
                             << "Zofrin needs a graphical display";
    QTest::newRow("wayland without compositor")
        << QStringList{} << "wayland" << false << "Zofrin needs a graphical display";
    QTest::newRow("wayland") << QStringList{} << "wayland" << true << QString();
    // Only the first name before the semicolon appears in the answer.
    QTest::newRow("unknown plugin") << QStringList{} << "nosuch;alsonot" << false
                                    << "Zofrin cannot show its window because Qt has no display "
                                       "plugin named \"nosuch\".";
    // A -platform argument overrides QT_QPA_PLATFORM, so the unknown plugin in the environment is
    // never consulted.
    QTest::newRow("argument wins")
        << QStringList{m_list, "-platform", "offscreen"} << "nosuch" << false << QString();
  }

  // Each row builds its own environment: a fresh runtime folder, WAYLAND_DISPLAY naming a file in
  // it, no DISPLAY, and the row's platform. The previous platform and runtime folder are put back
  // right after the call, before the check can return early.
  void displayProblems() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(bool, socket);
    QFETCH(QString, answer);
    const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    // The "socket" of a row is only an empty file of that name, created when the row asks for it.
    if (socket) QVERIFY(QFile(runtime.filePath("wayland-test")).open(QIODevice::WriteOnly));
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("WAYLAND_DISPLAY", "wayland-test");
    qunsetenv("DISPLAY");
    qputenv("QT_QPA_PLATFORM", platform.toUtf8());
    const QString text = CZofrinApp::DisplayProblemText(arguments);
    qputenv("QT_QPA_PLATFORM", saved);
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qunsetenv("WAYLAND_DISPLAY");
    // An empty expected answer needs empty text; otherwise only the start is compared. The actual
    // text is printed on failure.
    QVERIFY2(answer.isEmpty() ? text.isEmpty() : text.startsWith(answer), qPrintable(text));
  }

  // An unknown switch neither fails the start nor is opened as a file.
  void unknownSwitchAtStart() {
    // Scripted interface first, so any message box is recorded; the list of shown boxes must still
    // be empty at the end.
    UseScriptedUi();
    CZofrinApp app;
    // Unknown switches on both sides of the file; the title shows that the file still opened.
    QVERIFY(app.InitInstance({"--geometry-of-old", m_list, "/x"}));
    QCOMPARE(app.MainFrame()->windowTitle(), QStringLiteral("a.lse - Zofrin"));
    QVERIFY(MessageBoxes::TakeShown().empty());
  }

 private:
  // Lives as long as the test object, so the list file and the current folder stay valid for every
  // test.
  QTemporaryDir m_dir;
  QString m_list;
};

ZOFRIN_GUI_TEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
