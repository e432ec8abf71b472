// The document's life cycle through the program's file commands: New,
// Open, Save, Save As, the save prompt, the recent files, dropped files, and
// what every failure to open or save leaves behind.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "address/file_io.h"
#include "app/main_frame.h"
#include "app/zofrin_doc.h"
#include "app/zofrin_view.h"
#include "framework/document_controller.h"
#include "framework/text_codec.h"
#include "gui_test_support.h"
#include "tests/support/watchdog.h"

using namespace zofrin;
using namespace zofrin::commands;
using namespace zofrin::test;

namespace {

// Tests take slices of this list: after DeleteFirst on a loaded kFour, kFour.mid(1) is what
// remains.
const QStringList kFour = {"ann@example.com", "bob@example.com", "carl@example.net",
                           "dora@example.org"};
// Every Open and Save As dialog request is expected to carry these filters, in this order.
const QStringList kFilters = {"Email Files (*.lse)", "All Files (*.*)"};

// A socket bound at `path`, left there as a file of its kind.
bool MakeSocket(const QString& path) {
  // The path is converted to the file system's byte encoding before it goes into the socket
  // address.
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path needs room for the name and a terminating zero; the zero comes from the
  // value-initialised address. A name too long is reported as failure.
  if (name.size() >= qsizetype(sizeof address.sun_path)) return false;
  std::copy(name.begin(), name.end(), address.sun_path);
  // If socket() fails, fd is -1 and bind fails too, so the function returns false.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // Closing right after bind leaves the socket file on disk, which is all the open and save tests
  // need.
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// The exact text of the view's count line for a given number of addresses.
QString CountLine(int count) { return QStringLiteral("Number of addresses: %1").arg(count); }

// What a test knows about the document, to show it unchanged.
struct DocumentState {
  // keys holds the document's addresses sorted; shown holds the view's texts in display order, so
  // a mismatch between document and view shows up.
  QString path;
  QStringList keys;
  QStringList shown;
  bool modified;
  QString title;
  QString countLine;
  QStringList recent;

  // The defaulted comparison checks all seven fields, so State() == before proves nothing changed
  // at all.
  bool operator==(const DocumentState&) const = default;
};

// QCOMPARE on two DocumentState values calls this to print both sides on failure. Each chained arg
// fills the lowest remaining placeholders: first %1 to %3, then %4, then %5 and %6. The recent
// list is left out of the text but still counts in the comparison.
char* toString(const DocumentState& state) {
  return QTest::toString(QStringLiteral("path=%1 keys=%2 shown=%3 modified=%4 title=%5 count=%6")
                             .arg(state.path, state.keys.join(','), state.shown.join(','))
                             .arg(state.modified)
                             .arg(state.title, state.countLine));
}

}  // namespace

// Each test function gets a freshly built document and main frame from init, and cleanup fails the
// test if any message box or file dialog was left untaken.
class DocumentTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test function and every data row.
  void init() {
    UseScriptedUi();  // no answers left over from another test
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Without this, recent files written by an earlier test would show up in this one.
    QFile::remove(SettingsFile());
    m_document = std::make_unique<CZofrinDoc>();
    m_frame = std::make_unique<CMainFrame>(m_document.get());
    m_controller = m_frame->Controller();
    m_frame->show();
    // Starts each test from an untitled, empty, unchanged list.
    m_controller->OnFileNew();
  }

  // -1 ends any write limit set by a disk-full case. The frame is destroyed before the document it
  // was built on, and both before the folder holding their files.
  void cleanup() {
    SetWriteLimitForTesting(-1);
    m_frame.reset();
    m_document.reset();
    m_dir.reset();
    const auto shown = MessageBoxes::TakeShown();
    // front() is used only when the list is not empty; the first leftover text becomes the failure
    // message.
    QVERIFY2(shown.empty(), shown.empty() ? "" : qPrintable(shown.front().text));
    const auto requests = FileDialogs::TakeRequests();
    QVERIFY2(requests.empty(), requests.empty() ? "" : qPrintable(requests.front().title));
  }

  void openThroughTheDialogThenNew() {
    const QString path = Write("three.lse", kFour.mid(0, 3));
    // Set to something other than 50 to show that opening a file resets it.
    m_frame->View()->m_nGroupSize = 9;
    FileDialogs::QueueAnswer({path});
    m_frame->Dispatch(kFileOpen);
    const auto requests = FileDialogs::TakeRequests();
    QCOMPARE(requests.size(), std::size_t{1});
    QCOMPARE(requests[0].title, QStringLiteral("Open"));
    QCOMPARE(requests[0].filters, kFilters);
    QVERIFY(!requests[0].save);

    QCOMPARE(m_frame->windowTitle(), QStringLiteral("three.lse - Zofrin"));
    QCOMPARE(m_document->PathName(), path);
    QVERIFY(!m_document->IsModified());
    QCOMPARE(Texts(m_frame->View()->List()), kFour.mid(0, 3));
    QCOMPARE(m_frame->View()->CountText(), CountLine(3));
    QCOMPARE(m_frame->View()->m_nGroupSize, 50);
    // After loading, the central widget takes the view's form size.
    QCOMPARE(m_frame->centralWidget()->size(), m_frame->View()->FormSize());

    // New after an unchanged list asks nothing.
    m_frame->Dispatch(kFileNew);
    // cleanup would fail if New had shown a save prompt here.
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Untitled - Zofrin"));
    QVERIFY(m_document->PathName().isEmpty());
    QCOMPARE(m_document->Addresses().Set().Count(), std::size_t{0});
    QCOMPARE(m_frame->View()->CountText(), CountLine(0));
    QVERIFY(!m_document->IsModified());
  }

  void saveUntitled_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    // A name typed without an extension gets ".LSE" in upper case; any extension that is typed
    // stays.
    QTest::newRow("no extension gets .LSE") << "list"
                                            << "list.LSE";
    QTest::newRow("own extension kept") << "list.lse"
                                        << "list.lse";
    QTest::newRow("other extension kept") << "list.txt"
                                          << "list.txt";
  }

  // Save on a list without a file works as Save As proposing Untitled.LSE.
  void saveUntitled() {
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    // A changed untitled list, so Save has no file and must go through Save As.
    Edit(kFour);
    FileDialogs::QueueAnswer({Path(typed)});
    m_frame->Dispatch(kFileSave);
    const auto requests = FileDialogs::TakeRequests();
    QCOMPARE(requests.size(), std::size_t{1});
    QCOMPARE(requests[0].title, QStringLiteral("Save As"));
    QCOMPARE(requests[0].proposed, QStringLiteral("Untitled.LSE"));
    QCOMPARE(requests[0].filters, kFilters);
    QVERIFY(requests[0].save);

    QCOMPARE(ReadBytes(Path(saved)), SetBytes(m_document->Addresses().Set()));
    // Only the saved file in the folder: no temporary file is left beside it.
    QCOMPARE(FolderEntries(m_dir->path()), QStringList{saved});
    QCOMPARE(m_document->PathName(), Path(saved));
    QCOMPARE(m_frame->windowTitle(), saved + QStringLiteral(" - Zofrin"));
    QVERIFY(!m_document->IsModified());
    // Saving under a new name puts that path in the recent list.
    QCOMPARE(m_controller->RecentFiles().Paths(), QStringList{Path(saved)});
  }

  // Saving replaces the file's bytes and keeps its permissions.
  void saveLoadedListInPlace() {
    const QString path = Open("four.lse", kFour);
    // Owner read and write plus group read, a mode other than the default, so keeping it is
    // visible.
    const QFileDevice::Permissions permissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, permissions));
    DeleteFirst();
    m_frame->Dispatch(kFileSave);
    QVERIFY(FileDialogs::TakeRequests().empty());
    QCOMPARE(ReadBytes(path), ListBytes(kFour.mid(1)));
    QVERIFY(!m_document->IsModified());
    QCOMPARE(FolderEntries(m_dir->path()), QStringList{"four.lse"});
    // (The "user" bits say what the running user may do, not the file's mode.)
    QCOMPARE(QFile::permissions(path) & ~QFileDevice::Permissions(0x0F00), permissions);

    // Save As proposes the file's own path; cancelling changes nothing.
    m_frame->Dispatch(kFileSaveAs);
    const auto requests = FileDialogs::TakeRequests();
    QCOMPARE(requests.size(), std::size_t{1});
    QCOMPARE(requests[0].proposed, path);
    QCOMPARE(m_document->PathName(), path);
  }

  void changedOnDisk_data() {
    // "rewritten" changes the bytes in place; "replaced" puts a different file at the same path by
    // renaming it there.
    QTest::addColumn<bool>("replaced");
    QTest::addRow("rewritten") << false;
    QTest::addRow("replaced") << true;
  }

  // Another program changes the open list, by rewriting it or by putting a
  // new file in its place: Save asks first; No keeps that program's list
  // and the changes, Yes saves over it. After that save nothing is asked.
  void changedOnDisk() {
    QFETCH(bool, replaced);
    const QString path = Open("four.lse", kFour);
    DeleteFirst();
    const QByteArray theirs = ListBytes({"zed@example.com"});
    if (replaced) {
      // The new file is written beside the old one and then renamed over its path after the old
      // one is removed.
      WriteBytes(Path("new.lse"), theirs);
      QVERIFY(QFile::remove(path));
      QVERIFY(QFile::rename(Path("new.lse"), path));
    } else {
      // Waits 20 ms so the rewrite has a later change time than the open, even where file times
      // are coarse.
      QTest::qWait(20);  // a later time of change, on coarse clocks too
      WriteBytes(path, theirs);
    }
    const QString question =
        path +
        QStringLiteral(" was changed by another program since it was opened.\nSave over it?");
    // No leaves the other program's bytes on disk, and the document keeps its changes.
    MessageBoxes::QueueAnswer(QMessageBox::No);
    m_frame->Dispatch(kFileSave);
    auto shown = MessageBoxes::TakeShown();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].caption, QStringLiteral("Zofrin"));
    QCOMPARE(shown[0].text, question);
    QCOMPARE(shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(ReadBytes(path), theirs);
    QVERIFY(m_document->IsModified());

    // Yes writes the list over their file, after exactly one question.
    MessageBoxes::QueueAnswer(QMessageBox::Yes);
    m_frame->Dispatch(kFileSave);
    QCOMPARE(MessageBoxes::TakeShown().size(), std::size_t{1});
    QCOMPARE(ReadBytes(path), ListBytes(kFour.mid(1)));
    QVERIFY(!m_document->IsModified());

    // After that save the file counts as the document's own again, so this save asks nothing; a
    // box here would fail in cleanup.
    DeleteFirst();
    m_frame->Dispatch(kFileSave);
    QCOMPARE(ReadBytes(path), ListBytes(kFour.mid(2)));
  }

  void savePrompt_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    // Five commands times three answers give fifteen rows.
    for (const char* command : {"new", "open", "recent", "drop", "close"}) {
      QTest::addRow("%s, yes", command) << command << int(QMessageBox::Yes);
      QTest::addRow("%s, no", command) << command << int(QMessageBox::No);
      QTest::addRow("%s, cancel", command) << command << int(QMessageBox::Cancel);
    }
  }

  // Yes saves and goes on, No discards and goes on, Cancel stops the command.
  void savePrompt() {
    QFETCH(QString, command);
    QFETCH(int, answer);
    // other.lse is opened first, so after four.lse the recent list is four.lse then other.lse, and
    // kRecentFile2 names other.lse.
    const QString other = Open("other.lse", {"zed@example.com"});
    const QString path = Open("four.lse", kFour);
    DeleteFirst();
    // Taken after the deletion, so Cancel must keep the changed, unsaved list.
    const DocumentState before = State();
    MessageBoxes::QueueAnswer(QMessageBox::StandardButton(answer));

    if (command == "new") {
      m_frame->Dispatch(kFileNew);
    } else if (command == "open") {
      FileDialogs::QueueAnswer({other});
      m_frame->Dispatch(kFileOpen);
      QCOMPARE(FileDialogs::TakeRequests().size(), std::size_t{1});
    } else if (command == "recent") {
      QCOMPARE(m_controller->RecentFiles().Paths().value(1), other);
      m_frame->Dispatch(kRecentFile2);
    } else if (command == "drop") {
      // A drop goes through OpenDroppedFiles rather than a command.
      m_controller->OpenDroppedFiles({other});
    } else {
      m_frame->Dispatch(kExit);
    }

    const auto shown = MessageBoxes::TakeShown();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].caption, QStringLiteral("Zofrin"));
    QCOMPARE(shown[0].text, QStringLiteral("Save changes to four.lse?"));
    QCOMPARE(shown[0].icon, QMessageBox::Warning);
    QCOMPARE(shown[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);

    // Only Yes writes four.lse; No and Cancel leave all four addresses in the file.
    QCOMPARE(ReadBytes(path), ListBytes(answer == QMessageBox::Yes ? kFour.mid(1) : kFour));
    if (answer == QMessageBox::Cancel) {
      QCOMPARE(State(), before);
      QVERIFY(m_frame->isVisible());
    } else if (command == "new") {
      QVERIFY(m_document->PathName().isEmpty());
      QVERIFY(!m_document->IsModified());
    } else if (command == "close") {
      // Closing with Yes or No hides the frame.
      QVERIFY(!m_frame->isVisible());
    } else {
      QCOMPARE(m_document->PathName(), other);
      QCOMPARE(Texts(m_frame->View()->List()), QStringList{"zed@example.com"});
      QVERIFY(!m_document->IsModified());
    }
  }

  // Closing waits for the save that Yes asks for: a cancelled Save As or a
  // failed save keeps the window and the list.
  void closeWaitsForTheSave() {
    // The first Yes has no dialog answer queued, so Save As is cancelled and close() returns
    // false.
    Edit(kFour);
    const DocumentState before = State();
    MessageBoxes::QueueAnswer(QMessageBox::Yes);
    QVERIFY(!m_frame->close());
    QCOMPARE(FileDialogs::TakeRequests().size(), std::size_t{1});  // cancelled
    // The only box in the first round is the save prompt for the untitled list.
    ExpectWarning(QStringLiteral("Save changes to Untitled?"));

    MessageBoxes::QueueAnswer(QMessageBox::Yes);
    FileDialogs::QueueAnswer({Path("list.lse")});
    // A limit of 0 makes the write fail, so this round shows the prompt and then a disk-full box.
    SetWriteLimitForTesting(0);
    QVERIFY(!m_frame->close());
    FileDialogs::TakeRequests();
    const auto shown = MessageBoxes::TakeShown();
    QCOMPARE(shown.size(), std::size_t{2});
    QCOMPARE(shown[1].text, QStringLiteral("Disk full while accessing %1.").arg(Path("list.lse")));
    QVERIFY(m_frame->isVisible());
    QCOMPARE(State(), before);
    // The failed write leaves no partial or temporary file in the folder.
    QVERIFY(FolderEntries(m_dir->path()).isEmpty());
  }

  // Dropped files open in turn; only a changed list asks, before the first.
  void dropTwoFiles() {
    const QString first = Write("first.lse", {"ann@example.com"});
    const QString second = Write("second.lse", {"bob@example.com", "carl@example.net"});
    // The list is unchanged after New, so neither file asks; the second one ends up current.
    m_controller->OpenDroppedFiles({first, second});
    QVERIFY(MessageBoxes::TakeShown().empty());
    QCOMPARE(m_document->PathName(), second);

    DeleteFirst();
    // One No is queued: only the first file asks, because after it opens the list is unchanged.
    MessageBoxes::QueueAnswer(QMessageBox::No);
    m_controller->OpenDroppedFiles({first, second});
    QCOMPARE(MessageBoxes::TakeShown().size(), std::size_t{1});
    QCOMPARE(m_document->PathName(), second);
    QCOMPARE(Texts(m_frame->View()->List()), QStringList({"bob@example.com", "carl@example.net"}));
    // Most recent first: second, then first.
    QCOMPARE(m_controller->RecentFiles().Paths(), QStringList({second, first}));
  }

  // A dropped file that cannot be opened does not stop the ones after it:
  // the list still has its changes, so the next one asks again.
  void dropAfterAFileThatCannotBeOpened() {
    const QString second = Write("second.lse", {"bob@example.com"});
    Open("four.lse", kFour);
    DeleteFirst();
    MessageBoxes::QueueAnswer(QMessageBox::No);
    // Answers in order: No to the first prompt, Ok to the not-found box, No to the prompt before
    // the second file. The failed open left the changed list in place, so it asks again.
    MessageBoxes::QueueAnswer(QMessageBox::Ok);
    MessageBoxes::QueueAnswer(QMessageBox::No);
    m_controller->OpenDroppedFiles({Path("gone.lse"), second});
    QStringList texts;
    for (const ShownBox& box : MessageBoxes::TakeShown()) texts << box.text;
    QCOMPARE(texts, QStringList({"Save changes to four.lse?", Path("gone.lse") + " was not found.",
                                 "Save changes to four.lse?"}));
    QCOMPARE(m_document->PathName(), second);
  }

  // Cancel at the prompt ends the drop: the files after it stay unopened.
  void dropCancelled() {
    const QString second = Write("second.lse", {"bob@example.com"});
    const QString third = Write("third.lse", {"carl@example.net"});
    const QString path = Open("four.lse", kFour);
    DeleteFirst();
    MessageBoxes::QueueAnswer(QMessageBox::Cancel);
    // Cancel at the first prompt stops the whole drop, so neither file is opened.
    m_controller->OpenDroppedFiles({second, third});
    QCOMPARE(MessageBoxes::TakeShown().size(), std::size_t{1});
    QCOMPARE(m_document->PathName(), path);
    QVERIFY(m_document->IsModified());
  }

  // Opening the current list's file again only brings the window forward:
  // nothing is read, no prompt, the changes stay.
  void openingTheCurrentFileOnlyActivates() {
    const QString path = Open("four.lse", kFour);
    // The "sub" folder makes "sub/../four.lse" a route that exists, so it resolves to the open
    // file.
    QVERIFY(QDir(m_dir->path()).mkdir("sub"));
    DeleteFirst();
    const DocumentState before = State();
    QSignalSpy activated(m_controller, &DocumentController::activateRequested);
    m_controller->OpenDocumentFile(m_dir->path() + "/sub/../four.lse");
    FileDialogs::QueueAnswer({path});
    m_frame->Dispatch(kFileOpen);
    FileDialogs::TakeRequests();
    // One activation from OpenDocumentFile and one from the Open dialog, and neither changed the
    // state.
    QCOMPARE(activated.count(), 2);
    QCOMPARE(State(), before);
  }

  void recentFiles() {
    QStringList paths;
    // Five opens leave f5, f4, f3, f2 in the four-entry list; f1 has dropped out.
    for (int i = 1; i <= 5; ++i) paths << Open(QStringLiteral("f%1.lse").arg(i), {"a@b.cd"});
    Open("f3.lse", {"a@b.cd"});  // already present: it moves to the front
    // Reopening f3 moves it to the front: f3, f5, f4, f2.
    const QStringList expected = {paths[2], paths[4], paths[3], paths[1]};
    QCOMPARE(m_controller->RecentFiles().Paths(), expected);
    for (int i = 0; i < 4; ++i) {
      // Menu entries start with "&N " and end with the file name; 3 + 30 caps the "&N " prefix
      // plus the shortened path.
      const QString text = m_frame->Action(Id(kRecentFile1 + i))->text();
      QVERIFY2(text.startsWith(QStringLiteral("&%1 ").arg(i + 1)), qPrintable(text));
      QVERIFY2(text.endsWith(QFileInfo(expected[i]).fileName()), qPrintable(text));
      QVERIFY(text.size() <= 3 + 30);
    }
    // Written when the program ends, exactly so.
    QVERIFY(m_frame->close());
    QString ini = QStringLiteral("[Recent File List]\n");
    for (int i = 0; i < 4; ++i) ini += QStringLiteral("File%1=%2\n").arg(i + 1).arg(expected[i]);
    QCOMPARE(QString::fromUtf8(ReadBytes(SettingsFile())), ini);
  }

  // Names as the system gives them: bytes that are not UTF-8, and a line
  // break. Each opens and saves its own file, and comes back from the
  // settings after a restart to open that file again.
  void namesAsTheSystemGivesThem() {
    const std::string folder = PathFromQString(m_dir->path());
    // A name that is not valid UTF-8, one with a line break and one with quotes; PathToQString and
    // PathFromQString must turn each back into the same bytes.
    const std::string names[] = {"bad\xff\xfename.lse", "line\nbreak.lse", "\"quoted\".lse"};
    QStringList paths;
    for (const std::string& name : names) {
      const std::string bytes = folder + "/" + name;
      const QString path = PathToQString(bytes);
      QCOMPARE(PathFromQString(path), bytes);
      // Written and later read with std streams on the raw bytes, so Qt's own name conversion
      // takes no part in the check.
      std::ofstream(bytes, std::ios::binary) << ListBytes(kFour).toStdString();
      QVERIFY(m_controller->OpenDocumentFile(path));
      QCOMPARE(State().keys.size(), 4);
      DeleteFirst();
      m_frame->Dispatch(kFileSave);
      std::ifstream saved(bytes, std::ios::binary);
      const std::string contents((std::istreambuf_iterator<char>(saved)), {});
      QCOMPARE(QByteArray::fromStdString(contents), ListBytes(kFour.mid(1)));
      // Each open moves its path to the front, so prepending keeps paths in recent-list order,
      // newest first.
      paths.prepend(path);
    }
    // Saved in place of the files themselves, nothing beside them.
    const auto entries = std::filesystem::directory_iterator(folder);
    // Exactly the three files: saving in place left no temporary or backup file.
    QCOMPARE(std::distance(begin(entries), end(entries)), 3);
    QVERIFY(m_frame->close());

    // A restart reads the settings again.
    m_frame.reset();
    m_document = std::make_unique<CZofrinDoc>();
    m_frame = std::make_unique<CMainFrame>(m_document.get());
    m_controller = m_frame->Controller();
    m_controller->RecentFiles().Load(RecentFileList::SettingsPath());
    m_frame->UpdateRecentFiles();
    QCOMPARE(m_controller->RecentFiles().Paths(), paths);
    for (const QString& path : paths) {
      // Each open reorders the recent list, so the menu entry is looked up by the path's current
      // position.
      m_frame->Dispatch(Id(kRecentFile1 + m_controller->RecentFiles().Paths().indexOf(path)));
      QCOMPARE(m_document->PathName(), path);
      // Three addresses, because each file was saved after DeleteFirst.
      QCOMPARE(State().keys.size(), 3);
    }
  }

  // A recent file that has gone is reported and leaves the list.
  void missingRecentFile() {
    const QString path = Open("gone.lse", kFour);
    // New first, so the file is no longer the current list when it is removed.
    m_controller->OnFileNew();
    QVERIFY(QFile::remove(path));
    m_frame->Dispatch(kRecentFile1);
    ExpectWarning(path + QStringLiteral(" was not found."));
    QVERIFY(m_controller->RecentFiles().Paths().isEmpty());
    // With the list empty, the first recent-file entry is hidden.
    QVERIFY(!m_frame->Action(kRecentFile1)->isVisible());
  }

  void openFailureLeavesEverything_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << "missing"
                                  << "%1 was not found.";
    QTest::newRow("no permission") << "unreadable"
                                   << "Access to %1 was denied.";
    QTest::newRow("missing folder") << "missing folder"
                                    << "%1 was not found.";
    QTest::newRow("a folder") << "folder"
                              << "Access to %1 was denied.";
    // Refused at once, without waiting for a writer or reading without end.
    const QString special = QStringLiteral("An invalid file handle was associated with %1.");
    // A pipe, /dev/zero and a socket are all rejected with the same message.
    QTest::newRow("a named pipe") << "fifo" << special;
    QTest::newRow("an endless device") << "device" << special;
    QTest::newRow("a socket") << "socket" << special;
  }

  // A file that cannot be opened leaves the list, its file, its flag and the
  // view as they were.
  void openFailureLeavesEverything() {
    QFETCH(QString, setup);
    QFETCH(QString, message);
    // When RanAsNobody() is true, the unreadable row returns early and passes.
    if (setup == "unreadable" && RanAsNobody()) return;
    QString target = Path("target.lse");
    if (setup == "unreadable") {
      Write("target.lse", kFour);
      // Write-only: the file exists but cannot be read.
      QVERIFY(QFile::setPermissions(target, QFileDevice::WriteOwner));
    } else if (setup == "missing folder") {
      target = Path("no-folder/target.lse");
    } else if (setup == "folder") {
      QVERIFY(QDir(m_dir->path()).mkdir("target.lse"));
    } else if (setup == "fifo") {
      QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    } else if (setup == "device") {
      target = QStringLiteral("/dev/zero");
    } else if (setup == "socket") {
      QVERIFY(MakeSocket(target));
    }
    // The current list is changed after the setup, so opening asks first; No lets the open go
    // ahead to its failure.
    Open("four.lse", kFour);
    DeleteFirst();
    const DocumentState before = State();
    MessageBoxes::QueueAnswer(QMessageBox::No);
    {
      // The block limits the watchdog to the open call, named after the target.
      Watchdog watchdog("opening " + target.toStdString());
      QVERIFY(!m_controller->OpenDocumentFile(target));
    }
    const auto shown = MessageBoxes::TakeShown();
    QCOMPARE(shown.size(), std::size_t{2});  // the save prompt, then the failure
    QCOMPARE(shown[1].caption, QStringLiteral("Zofrin"));
    QCOMPARE(shown[1].text, QString(message).arg(target));
    QCOMPARE(shown[1].icon, QMessageBox::Warning);
    QCOMPARE(shown[1].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(State(), before);
  }

  void damagedFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("count only") << QByteArray::fromHex("0100");
    QTest::newRow("one byte") << QByteArray::fromHex("00");
    QTest::newRow("second entry missing") << ListBytes({"ann@example.com"}).replace(0, 1, "\x02");
    QTest::newRow("string cut short") << QByteArray::fromHex("01000f616e6e40");
    QTest::newRow("long count cut short") << QByteArray::fromHex("ffff0100");
    QTest::newRow("value missing") << QByteArray::fromHex("010003616263");
    QTest::newRow("wide mark twice") << QByteArray::fromHex("0100fffefffffeff03610062006300");
  }

  // A read that fails once the file is open leaves a new, empty list.
  void damagedFile() {
    QFETCH(QByteArray, bytes);
    const QString damaged = Path("damaged.lse");
    WriteBytes(damaged, bytes);
    Open("four.lse", kFour);
    // Set to something other than 50 to show that the failed read resets it.
    m_frame->View()->m_nGroupSize = 3;
    QVERIFY(!m_controller->OpenDocumentFile(damaged));
    ExpectWarning(QStringLiteral("Unexpected file format."));
    QVERIFY(m_document->PathName().isEmpty());
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("Untitled - Zofrin"));
    QVERIFY(!m_document->IsModified());
    QCOMPARE(m_document->Addresses().Set().Count(), std::size_t{0});
    QCOMPARE(m_frame->View()->List().Count(), std::size_t{0});
    QCOMPARE(m_frame->View()->CountText(), CountLine(0));
    // The label named "countLine" also shows zero, not just the text that CountText returns.
    QCOMPARE(m_frame->View()->findChild<QLabel*>("countLine")->text(), CountLine(0));
    QCOMPARE(m_frame->View()->m_nGroupSize, 50);
    QVERIFY(!m_controller->RecentFiles().Paths().contains(damaged));
    // The damaged file is not added to the recent list, and its bytes are not touched.
    QCOMPARE(ReadBytes(damaged), bytes);
  }

  void emptyFileOpensEmpty() {
    Open("four.lse", kFour);
    const QString empty = Path("empty.lse");
    // A zero-byte file opens as an empty list under its own path, unlike a damaged one, which
    // leaves a new untitled list.
    WriteBytes(empty, {});
    QVERIFY(m_controller->OpenDocumentFile(empty));
    QCOMPARE(m_document->PathName(), empty);
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("empty.lse - Zofrin"));
    QVERIFY(!m_document->IsModified());
    QCOMPARE(m_frame->View()->CountText(), CountLine(0));
  }

  void saveFailureLeavesEverything_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("saveAs");  // empty: Save to the list's own file
    QTest::addColumn<QString>("message");
    QTest::newRow("disk full") << "full"
                               << ""
                               << "Disk full while accessing %1.";
    QTest::newRow("read-only file") << "read-only"
                                    << ""
                                    << "Access to %1 was denied.";
    QTest::newRow("disk full, new file") << "full"
                                         << "new.lse"
                                         << "Disk full while accessing %1.";
    QTest::newRow("over a folder") << "folder"
                                   << "folder.lse"
                                   << "Access to %1 was denied.";
    // No setup: the folder "none" simply does not exist.
    QTest::newRow("into a missing folder") << ""
                                           << "none/new.lse"
                                           << "%1 was not found.";
    QTest::newRow("into a read-only folder") << "read-only folder"
                                             << "new.lse"
                                             << "Access to %1 was denied.";
    const QString special = QStringLiteral("An invalid file handle was associated with %1.");
    QTest::newRow("over a named pipe") << "fifo"
                                       << "pipe.lse" << special;
    QTest::newRow("through a link to a device") << "device"
                                                << "device.lse" << special;
  }

  // A failed save reports the cause and leaves the old file byte for byte,
  // no temporary file, and the document as it was.
  void saveFailureLeavesEverything() {
    QFETCH(QString, setup);
    QFETCH(QString, saveAs);
    QFETCH(QString, message);
    // When RanAsNobody() is true, the read-only folder row returns early and passes.
    if (setup == "read-only folder" && RanAsNobody()) return;
    const QString path = Open("four.lse", kFour);
    DeleteFirst();
    if (setup == "read-only") {
      // Read-only for owner and group, so Save cannot write the list's own file.
      QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    } else if (setup == "folder") {
      QVERIFY(QDir(m_dir->path()).mkdir(saveAs));
    } else if (setup == "read-only folder") {
      // Owner may list and enter the folder but not create files in it.
      QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else if (setup == "full") {
      // Sets the write limit that the "full" rows expect to end in a disk-full message.
      SetWriteLimitForTesting(5);
    } else if (setup == "fifo") {
      QCOMPARE(::mkfifo(QFile::encodeName(Path(saveAs)).constData(), 0600), 0);
    } else if (setup == "device") {
      // device.lse is a symbolic link to /dev/null.
      QVERIFY(QFile::link(QStringLiteral("/dev/null"), Path(saveAs)));
    }
    // Taken after the setup, so the pipe, link or folder it made belong to the expected folder
    // contents.
    const QStringList entries = FolderEntries(m_dir->path());
    const DocumentState before = State();

    const QString target = saveAs.isEmpty() ? path : Path(saveAs);
    Watchdog watchdog("saving to " + target.toStdString());
    if (saveAs.isEmpty()) {
      m_frame->Dispatch(kFileSave);
    } else {
      FileDialogs::QueueAnswer({target});
      m_frame->Dispatch(kFileSaveAs);
      QCOMPARE(FileDialogs::TakeRequests().size(), std::size_t{1});
    }
    // The limit is lifted and the folder made writable again before any check, so a failing check,
    // which returns at once, still lets cleanup remove the folder.
    SetWriteLimitForTesting(-1);
    QFile::setPermissions(m_dir->path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const auto shown = MessageBoxes::TakeShown();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].caption, QStringLiteral("Zofrin"));
    QCOMPARE(shown[0].text, QString(message).arg(target));
    QCOMPARE(shown[0].icon, QMessageBox::Warning);
    // The list's own file still holds all four addresses.
    QCOMPARE(ReadBytes(path), ListBytes(kFour));
    QCOMPARE(FolderEntries(m_dir->path()), entries);
    // A folder that stood at the Save As path is still a folder.
    if (setup == "folder") QVERIFY(QFileInfo(target).isDir());
    QCOMPARE(State(), before);
  }

 private:
  QString Path(const QString& name) const { return m_dir->path() + QLatin1Char('/') + name; }

  QString Write(const QString& name, const QStringList& addresses) {
    const QString path = Path(name);
    WriteBytes(path, ListBytes(addresses));
    return path;
  }

  // Writes a list file and opens it as the current list.
  QString Open(const QString& name, const QStringList& addresses) {
    const QString path = Write(name, addresses);
    // QVERIFY returns without a value on failure, so it sits in a void lambda; Open can still
    // return the path.
    [&] { QVERIFY(m_controller->OpenDocumentFile(path)); }();
    return path;
  }

  // A new list with `addresses`, changed by the user.
  void Edit(const QStringList& addresses) {
    // Marked modified so the commands treat it as a list the user changed.
    ShowAddresses(m_frame->View(), addresses);
    m_document->SetModifiedFlag(true);
  }

  void DeleteFirst() {
    // Row 0 is selected, then the command state is refreshed so kDelete acts on that selection;
    // the document must be changed afterwards.
    m_frame->View()->Model().SetSel(true, 0);
    m_frame->UpdateCommandUI();
    m_frame->Dispatch(kDelete);
    QVERIFY(m_document->IsModified());
  }

  // Takes every shown box and requires exactly one, with this text, the program's caption and a
  // warning icon.
  void ExpectWarning(const QString& text) {
    const auto shown = MessageBoxes::TakeShown();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].caption, QStringLiteral("Zofrin"));
    QCOMPARE(shown[0].text, text);
    QCOMPARE(shown[0].icon, QMessageBox::Warning);
  }

  // Reads the document, view, title and recent list together, for comparing before and after.
  DocumentState State() const {
    return {m_document->PathName(),
            SortedKeys(m_document->Addresses().Set()),
            Texts(m_frame->View()->List()),
            m_document->IsModified(),
            m_frame->windowTitle(),
            m_frame->View()->CountText(),
            m_controller->RecentFiles().Paths()};
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<CZofrinDoc> m_document;
  std::unique_ptr<CMainFrame> m_frame;
  // Owned by the frame; set again each time a frame is built.
  DocumentController* m_controller = nullptr;
};

// The test's entry point comes from this macro in gui_test_support.h.
ZOFRIN_GUI_TEST_MAIN(DocumentTest)
#include "document_test.moc"
