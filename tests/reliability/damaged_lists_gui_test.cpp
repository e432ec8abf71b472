// Every damaged list file opened as the document and loaded into the lists
// dialog. The document shows "Unexpected file format." and carries on with
// a new, empty list; the dialog's Load shows the failure in its error box
// (a file that ends too early named in "An attempt was made to access %1
// past its end.") and leaves the pane as it was. A file whose bytes make a
// valid shorter list opens or loads as that list.
#include <sys/resource.h>

#include <QLabel>
#include <QTest>
#include <memory>

#include "app/main_frame.h"
#include "app/zofrin_doc.h"
#include "app/zofrin_view.h"
#include "damaged_lists.h"
#include "dialogs/lists_dlg.h"
#include "framework/document_controller.h"
#include "gui_test_support.h"
#include "reliability_gui_tests.h"

using namespace zofrin;
using namespace zofrin::test;

namespace {

// Builds the count label text the view and the lists dialog are expected to show, e.g. 3 gives
// "Number of addresses: 3".
QString CountLine(std::size_t count) {
  return QStringLiteral("Number of addresses: %1").arg(count);
}

// Passes the file's entries through a real AddressSet, so the expected keys are stored and sorted
// exactly as the document's and pane's sets would do it.
QStringList ExpectedKeys(const DamagedList& file) {
  AddressSet set;
  for (const auto& [key, value] : file.entries) set.Store(key, value);
  return SortedKeys(set);
}

// Copies by explicit size so embedded zero bytes survive; building from a plain char pointer would
// stop at the first zero.
QByteArray Bytes(const std::string& bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Reads the process's peak resident set size, which Linux reports in KiB. Being a high-water mark,
// it only rises, so later checks see growth beyond the earlier peak.
long PeakRssKib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

class DamagedListsGuiTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test function; every test gets a fresh scratch folder.
  void init() {
    UseScriptedUi();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
  }

  // Runs after each test function and fails it if any message box or file dialog request was left
  // untaken, so each test must consume every box and dialog it caused.
  void cleanup() {
    m_dir.reset();
    const auto shown = MessageBoxes::TakeShown();
    QVERIFY2(shown.empty(), shown.empty() ? "" : qPrintable(shown.front().text));
    const auto requests = FileDialogs::TakeRequests();
    QVERIFY2(requests.empty(), requests.empty() ? "" : qPrintable(requests.front().title));
  }

  // Each damaged file is opened over a modified copy of a two-address list, so every pass starts
  // with a save prompt that is answered No before the damaged file's own outcome is checked.
  void openAsTheDocument() {
    CZofrinDoc document;
    CMainFrame frame(&document);
    frame.show();
    DocumentController* controller = frame.Controller();
    CZofrinView* view = frame.View();
    const QString base = m_dir->filePath(QStringLiteral("base.lse"));
    WriteBytes(base, ListBytes({"keep@example.com", "more@example.org"}));
    // The loop's growth limit below is 64 * 1024 KiB, i.e. 64 MiB above this peak.
    const long peakBefore = PeakRssKib();
    int index = 0;
    for (const DamagedList& file : AllDamagedListFiles()) {
      const QByteArray name = QByteArray::fromStdString(file.name);
      // The list the damaged file would replace, changed by the user.
      QVERIFY(controller->OpenDocumentFile(base));
      // Selecting and deleting the first row marks the document modified, which makes the next
      // open ask whether to save.
      view->Model().SetSel(true, 0);
      frame.UpdateCommandUI();
      frame.Dispatch(commands::kDelete);
      QVERIFY(document.IsModified());
      MessageBoxes::QueueAnswer(QMessageBox::No);  // do not save it

      const QString path = m_dir->filePath(QStringLiteral("case-%1.lse").arg(index++));
      WriteBytes(path, Bytes(file.bytes));
      const bool opened = controller->OpenDocumentFile(path);
      auto shown = MessageBoxes::TakeShown();
      QVERIFY2(!shown.empty(), name.constData());
      // The first box shown is always that save prompt; dropping it leaves only what the damaged
      // file itself caused.
      shown.erase(shown.begin());  // the save prompt
      if (file.outcome == Outcome::kReads) {
        QVERIFY2(opened, name.constData());
        QVERIFY2(shown.empty(), name.constData());
        QCOMPARE(document.PathName(), path);
        QCOMPARE(SortedKeys(document.Addresses().Set()), ExpectedKeys(file));
      } else {
        QVERIFY2(!opened, name.constData());
        QVERIFY2(shown.size() == 1, name.constData());
        QCOMPARE(shown[0].caption, QStringLiteral("Zofrin"));
        QCOMPARE(shown[0].text, QStringLiteral("Unexpected file format."));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        // A failed open leaves a new, untitled, empty document rather than the previous list.
        QVERIFY(document.PathName().isEmpty());
        QCOMPARE(frame.windowTitle(), QStringLiteral("Untitled - Zofrin"));
        QCOMPARE(document.Addresses().Set().Count(), std::size_t{0});
      }
      // Both outcomes end with an unmodified document whose view matches its set.
      QVERIFY(!document.IsModified());
      QCOMPARE(Texts(view->List()), SortedKeys(document.Addresses().Set()));
      QCOMPARE(view->CountText(), CountLine(document.Addresses().Set().Count()));
      // Opening never rewrites the damaged file: its size is unchanged.
      QCOMPARE(QFile(path).size(), qint64(file.bytes.size()));
    }
    // Claims of billions of entries set nothing aside.
    QVERIFY2(PeakRssKib() - peakBefore < 64 * 1024,
             qPrintable(QStringLiteral("peak grew by %1 KiB").arg(PeakRssKib() - peakBefore)));
    qInfo("%d damaged files opened as the document", index);
  }

  // Both panes start from a list whose keys differ only in case, and after each file each pane
  // must be back to that state or hold the file's list.
  void loadIntoTheListsDialog() {
    CListsDlg dialog(nullptr);
    const QStringList kept = {"keep@example.com", "Keep@example.com", "more@example.org"};
    const QString keep = m_dir->filePath(QStringLiteral("keep.lse"));
    WriteBytes(keep, ListBytes(kept));
    dialog.LoadInto(1, keep);
    dialog.LoadInto(2, keep);
    const QString path = m_dir->filePath(QStringLiteral("damaged.lse"));
    const long peakBefore = PeakRssKib();
    int loads = 0;
    for (const DamagedList& file : AllDamagedListFiles()) {
      const QByteArray name = QByteArray::fromStdString(file.name);
      for (int pane = 1; pane <= 2; ++pane) {
        // The reference is taken before the load, so the selection check at the end looks at the
        // same pane data.
        const ListPane& data = dialog.Model(pane).Data();
        // Selecting row 1 gives the failure path a selection to keep.
        dialog.Model(pane).SetSel(true, 1);
        const QStringList before = State(dialog, pane);
        WriteBytes(path, Bytes(file.bytes));
        FileDialogs::QueueAnswer({path});
        pane == 1 ? dialog.OnLoadList1() : dialog.OnLoadList2();
        QCOMPARE(FileDialogs::TakeRequests().size(), std::size_t{1});
        ++loads;
        const auto shown = MessageBoxes::TakeShown();
        if (file.outcome == Outcome::kReads) {
          QVERIFY2(shown.empty(), name.constData());
          const QStringList keys = ExpectedKeys(file);
          QCOMPARE(State(dialog, pane),
                   QStringList(keys) << QStringLiteral("| set:") << keys << CountLine(keys.size()));
          // A successful load replaced the pane; reloading the kept list restores the starting
          // state for the next file.
          dialog.LoadInto(pane, keep);
          continue;
        }
        QVERIFY2(shown.size() == 1, name.constData());
        QCOMPARE(shown[0].caption, QStringLiteral("Zofrin"));
        QCOMPARE(shown[0].icon, QMessageBox::Critical);
        // Only a file that ends too early names the path in its message; the other failures show
        // the generic format message.
        QCOMPARE(shown[0].text,
                 file.outcome == Outcome::kEndOfData
                     ? QStringLiteral("An attempt was made to access %1 past its end.").arg(path)
                     : QStringLiteral("Unexpected file format."));
        // A failed load must leave items, set keys and count label exactly as before.
        QCOMPARE(State(dialog, pane), before);
        QCOMPARE(SelectedIndexes(data.list), QList<int>{1});
      }
    }
    QVERIFY2(PeakRssKib() - peakBefore < 64 * 1024,
             qPrintable(QStringLiteral("peak grew by %1 KiB").arg(PeakRssKib() - peakBefore)));
    qInfo("%d damaged files loaded into the lists dialog", loads);
  }

 private:
  // A pane's items, its set's keys and its count line.
  static QStringList State(CListsDlg& dialog, int pane) {
    // The count label is found by object name, "count1" or "count2" for the pane.
    const ListPane& data = dialog.Model(pane).Data();
    return QStringList(Texts(data.list))
           << QStringLiteral("| set:") << SortedKeys(data.set)
           << dialog.findChild<QLabel*>(QStringLiteral("count%1").arg(pane))->text();
  }

  std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs all the slots of this test object through QTest and returns its exit status.
int zofrin::test::RunDamagedListsGuiTest(int argc, char** argv) {
  DamagedListsGuiTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "damaged_lists_gui_test.moc"
