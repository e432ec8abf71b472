// Helpers of the framework layer that later dialogs rely on: reading an
// integer field, and the recent-file list with its settings file.
#include <QLineEdit>
#include <QTest>
#include <climits>

#include "framework/data_exchange.h"
#include "framework/recent_files.h"
#include "gui_test_support.h"

using namespace zofrin;
using namespace zofrin::test;

class FrameworkTest : public QObject {
  Q_OBJECT

 private slots:
  // Each case starts with message boxes and file dialogs recorded and answered from a queue, so no
  // window ever waits for a user.
  void init() { UseScriptedUi(); }

  // A case must take every box it caused. A box left over fails the case and shows its text. The
  // conditional keeps front() from being called on an empty list.
  void cleanup() {
    const auto shown = MessageBoxes::TakeShown();
    QVERIFY2(shown.empty(), shown.empty() ? "" : qPrintable(shown.front().text));
  }

  // The value column is read only when accepted is true, so rejected rows carry 0 as a filler.
  void parseDialogInteger_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("value");
    QTest::newRow("digit") << "7" << true << 7;
    QTest::newRow("blanks around") << " \t7 \t" << true << 7;
    QTest::newRow("plus sign") << "+5" << true << 5;
    QTest::newRow("negative") << "-3" << true << -3;
    QTest::newRow("blanks before the sign") << "  -3" << true << -3;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("zeros") << "00" << true << 0;
    QTest::newRow("leading zero") << "007" << true << 7;
    QTest::newRow("beyond a group size") << "40000" << true << 40000;
    QTest::newRow("largest") << "2147483647" << true << INT_MAX;
    // Out-of-range input is still accepted: it clamps to INT_MAX here, or to INT_MIN in the next
    // row, rather than being rejected.
    QTest::newRow("overflow clamps") << "99999999999999" << true << INT_MAX;
    QTest::newRow("underflow clamps") << "-99999999999999" << true << INT_MIN;
    // The text is "7", 30 blanks, then "x", which is 32 characters. The x falls after the 31st, so
    // it is ignored and 7 is accepted.
    QTest::newRow("only the first 31 characters count")
        << QStringLiteral("7") + QString(30, QLatin1Char(' ')) + QStringLiteral("x") << true << 7;
    QTest::newRow("letter after digits") << "7a" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    // A signed zero is rejected even though "0" and "00" are accepted.
    QTest::newRow("plus zero") << "+0" << false << 0;
    QTest::newRow("minus zero") << "-0" << false << 0;
    QTest::newRow("sign alone") << "-" << false << 0;
    QTest::newRow("blank after the sign") << "- 7" << false << 0;
    QTest::newRow("two numbers") << "7 7" << false << 0;
    QTest::newRow("decimal point") << "7.0" << false << 0;
    // Only ordinary blanks are trimmed: a leading U+00A0 makes the text fail.
    QTest::newRow("non-breaking space") << QStringLiteral("\u00a07") << false << 0;
  }

  void parseDialogInteger() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, value);
    const std::optional<int> parsed = ParseDialogInteger(text);
    QCOMPARE(parsed.has_value(), accepted);
    // Dereferencing is guarded because parsed is empty for rejected rows.
    if (accepted) QCOMPARE(*parsed, value);
  }

  // The validation helpers show their message once and put the field's text
  // up for correction.
  void validateInteger_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // An empty message marks a row that must pass with no box shown.
    QTest::newRow("in range") << "50"
                              << "";
    QTest::newRow("not an integer") << "5x"
                                    << "Please enter an integer.";
    // 40000 parses as an integer (see the parse rows), so it fails on the range 1 to 32767, not on
    // its form.
    QTest::newRow("too large") << "40000"
                               << "Please enter an integer between 1 and 32767.";
    QTest::newRow("zero") << "0"
                          << "Please enter an integer between 1 and 32767.";
  }

  void validateInteger() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    QWidget dialog;
    auto* field = new QLineEdit(text, &dialog);
    dialog.show();
    // Starting at -1 shows that a rejected field leaves the output untouched.
    int value = -1;
    QCOMPARE(ValidateInteger(&dialog, field, 1, 32767, value), message.isEmpty());
    const auto shown = MessageBoxes::TakeShown();
    if (message.isEmpty()) {
      QCOMPARE(value, text.toInt());
      QVERIFY(shown.empty());
      return;
    }
    QCOMPARE(value, -1);
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].caption, QStringLiteral("Zofrin"));
    QCOMPARE(shown[0].text, message);
    QCOMPARE(shown[0].icon, QMessageBox::Warning);
    // The whole text must be selected after a failure, ready to be typed over.
    QCOMPARE(field->selectedText(), text);
  }

  // Six characters is the boundary and is accepted; seven is rejected.
  void validateMaxChars() {
    QWidget dialog;
    auto* field = new QLineEdit(QString(6, QLatin1Char('x')), &dialog);
    QVERIFY(ValidateMaxChars(&dialog, field, 6));
    // Taking the empty record here lets the later check count only the box from the
    // seven-character text.
    QVERIFY(MessageBoxes::TakeShown().empty());
    field->setText(QString(7, QLatin1Char('x')));
    QVERIFY(!ValidateMaxChars(&dialog, field, 6));
    const auto shown = MessageBoxes::TakeShown();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].text, QStringLiteral("Please enter no more than 6 characters."));
  }

  void shorten_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short path") << "/home/ann/a.lse"
                                << "/home/ann/a.lse";
    // This path is 30 characters, so it is kept whole; the next row, at 31, is shortened.
    QTest::newRow("exactly 30") << "/home/ann/lists/customers1.lse"
                                << "/home/ann/lists/customers1.lse";
    // The first folder and the file name are kept, and "..." replaces the folders between them.
    QTest::newRow("31") << "/home/ann/lists/customers12.lse"
                        << "/home/.../customers12.lse";
    QTest::newRow("deep path") << "/home/ann/projects/mail/lists/customers.lse"
                               << "/home/.../customers.lse";
    // When the first folder cannot fit, only "..." and the file name remain.
    QTest::newRow("long first folder") << "/a-very-long-first-folder-name/x/list.lse"
                                       << ".../list.lse";
    // A 40-character name leaves no room for folders: 27 characters plus "..." make exactly 30.
    QTest::newRow("long name") << "/home/" + QString(40, QLatin1Char('n')) + ".lse"
                               << QString(27, QLatin1Char('n')) + "...";
  }

  void shorten() {
    QFETCH(QString, path);
    QFETCH(QString, shown);
    const QString result = RecentFileList::Shorten(path, RecentFileList::kDisplayLength);
    QCOMPARE(result, shown);
    // Every shortened result must fit in 30 characters.
    QVERIFY(result.size() <= 30);
  }

  // Four entries, newest first; the section is written exactly so, and the
  // rest of the settings file stays as it was.
  void recentFileListSettings() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("zofrin/zofrin.ini");
    QDir().mkpath(dir.filePath("zofrin"));
    // Sections before and after the list check that they survive the save.
    WriteBytes(ini,
               "[Window]\nx=1\n\n[Recent File List]\nFile1=/old/one.lse\n"
               "File2=/old/two.lse\n\n[Last]\ny=2\n");
    RecentFileList recent;
    recent.Load(ini);
    QCOMPARE(recent.Paths(), QStringList({"/old/one.lse", "/old/two.lse"}));
    // Adding /old/two.lse again moves it to the front instead of duplicating it. The list holds
    // four entries, so /old/one.lse is dropped.
    for (const char* path : {"/l/a.lse", "/l/b b.lse", "/l/c.lse", "/old/two.lse"}) {
      recent.Add(path);
    }
    QCOMPARE(recent.Paths(), QStringList({"/old/two.lse", "/l/c.lse", "/l/b b.lse", "/l/a.lse"}));
    QVERIFY(recent.Save(ini));
    // The blank line before [Last] is not kept. The path with a space is written as it is, without
    // quotes.
    QCOMPARE(ReadBytes(ini), QByteArray("[Window]\nx=1\n\n[Recent File List]\n"
                                        "File1=/old/two.lse\nFile2=/l/c.lse\n"
                                        "File3=/l/b b.lse\nFile4=/l/a.lse\n[Last]\ny=2\n"));
    // A fresh load of the saved file must give back the same order.
    RecentFileList again;
    again.Load(ini);
    QCOMPARE(again.Paths(), recent.Paths());
  }

  void settingsPath() {
    // XDG_CONFIG_HOME was set by the test main to the temporary home, so it is saved here and put
    // back at the end for later cases.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/cfg");
    QCOMPARE(RecentFileList::SettingsPath(), QStringLiteral("/cfg/zofrin/zofrin.ini"));
    qunsetenv("XDG_CONFIG_HOME");
    // With the variable unset, the path falls back to .config under the home folder.
    QCOMPARE(RecentFileList::SettingsPath(), QDir::homePath() + "/.config/zofrin/zofrin.ini");
    qputenv("XDG_CONFIG_HOME", saved);
  }
};

// The environment is isolated before QApplication is built, so the real home is never touched.
ZOFRIN_GUI_TEST_MAIN(FrameworkTest)
#include "framework_test.moc"
