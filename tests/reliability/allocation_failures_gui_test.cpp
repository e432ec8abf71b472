// Memory running out inside a command: every command that changes or reads
// the lists is run with its first allocation failing, then its second, and
// so on, until it gets through (on the interface thread, not while it only
// waits for a job's work). After each run the program is still there,
// every list pane holds exactly the keys of its set, and the document's
// modified flag says whether the main list changed. A failure that reaches
// the dispatch point shows the error box with the stop icon.
#include <QClipboard>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <thread>

#include "app/main_frame.h"
#include "app/zofrin_doc.h"
#include "app/zofrin_view.h"
#include "dialogs/extract_dlg.h"
#include "dialogs/lists_dlg.h"
#include "framework/document_controller.h"
#include "framework/job_runner.h"
#include "gui_test_support.h"
#include "test_allocator.h"

using namespace zofrin;
using namespace zofrin::commands;
using namespace zofrin::test;

namespace {

// Allocations a command may make before the sweep gives up on it.
constexpr long kMaxAllocations = 20000;
// Only allocations this large fail: the lists' own. The toolkit is not
// written to survive a failure of its own small allocations.
constexpr std::size_t kSmallest = 1024;

// While a job's work runs, the interface thread only waits for it, and the
// toolkit paints meanwhile: it is not written to survive running out of
// memory there. So on that thread allocations fail only outside a job's
// wait; in the job's work, on the other threads, every one may.
std::thread::id g_interfaceThread;
bool MayFail() { return std::this_thread::get_id() != g_interfaceThread || !JobRunner::Busy(); }
constexpr int kMain = 400, kFile = 300, kText = 200;

QStringList Addresses(const QString& prefix, int count) {
  QStringList addresses;
  for (int i = 0; i < count; ++i) {
    addresses << QStringLiteral("%1%2@example.com").arg(i % 2 ? prefix : prefix.toUpper()).arg(i);
  }
  return addresses;
}

bool InStep(const SortedAddressList& list, const AddressSet& set) {
  return list.Count() == set.Count() && Texts(list) == SortedKeys(set);
}

}  // namespace

class AllocationFailuresTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    g_interfaceThread = std::this_thread::get_id();
    SetFailingGate(&MayFail);
    UseScriptedUi();
    m_dir = std::make_unique<QTemporaryDir>();
    m_file = m_dir->filePath(QStringLiteral("list.lse"));
    WriteBytes(m_file, ListBytes(Addresses(QStringLiteral("file"), kFile)));
    m_text = m_dir->filePath(QStringLiteral("mail.txt"));
    WriteBytes(m_text, Addresses(QStringLiteral("text"), kText).join(QLatin1Char(' ')).toLatin1());
  }

  // Commands of the main window, each from the same start: an unmodified
  // list, every third address selected.
  void mainWindowCommands_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("clipboard");
    const QString mail =
        QStringLiteral("From: fresh1@example.org, FRESH2@example.org; main3@example.com");
    QTest::newRow("extract from Clipboard") << int(kExtractFromClipboard) << mail;
    QTest::newRow("delete") << int(kDelete) << QString();
    QTest::newRow("crop") << int(kCrop) << QString();
    QTest::newRow("invert") << int(kInvertSelection) << QString();
    QTest::newRow("select all") << int(kSelectAll) << QString();
    QTest::newRow("copy selected") << int(kCopySelected) << QString();
    QTest::newRow("copy selected with commas") << int(kCopySelectedCommas) << QString();
    QTest::newRow("copy group") << int(kCopyGroup) << QString();
    QTest::newRow("copy group with commas") << int(kCopyGroupCommas) << QString();
  }
  void mainWindowCommands() {
    m_transfer = false;
    QFETCH(int, command);
    QFETCH(QString, clipboard);
    Sweep(
        [&] {
          Start(false);
          if (!clipboard.isEmpty()) QApplication::clipboard()->setText(clipboard);
        },
        [&] { m_frame->Dispatch(Id(command)); });
  }

  // File Open of a list while another one, unmodified, is shown.
  void open() {
    const QString old = m_dir->filePath(QStringLiteral("old.lse"));
    Sweep(
        [&] {
          Start(false, old);
          FileDialogs::QueueAnswer({m_file});
        },
        [&] { m_frame->Dispatch(kFileOpen); },
        [&](bool failed) {
          const QString path = m_document->PathName();
          if (path == m_file) {
            QCOMPARE(m_view->List().Count(), std::size_t(kFile));
          } else if (path.isEmpty()) {
            // The open failed once the old list was gone: a new list.
            QVERIFY(failed);
            QCOMPARE(m_view->List().Count(), 0u);
          } else {
            QCOMPARE(path, old);  // failed before anything changed
            QCOMPARE(m_view->List().Count(), std::size_t(kMain));
          }
          QVERIFY(!m_document->IsModified());
        });
  }

  // Save As of a modified list, its work away from the interface thread: a
  // failure leaves the list modified and reported; once through, the file
  // holds the set.
  void saveAs() {
    const QString target = m_dir->filePath(QStringLiteral("saved.lse"));
    Sweep(
        [&] {
          Start(true);
          FileDialogs::QueueAnswer({target});
        },
        [&] { m_frame->Dispatch(kFileSaveAs); },
        [&](bool failed) {
          if (failed) {
            QVERIFY(m_document->IsModified());
          } else {
            QVERIFY(!m_document->IsModified());
            QCOMPARE(ReadBytes(target), SetBytes(m_document->Addresses().Set()));
          }
        });
  }

  // Transfer from the extraction dialog: the addresses of a text file.
  void extractionTransfer() {
    m_transfer = true;
    Sweep([&] { Start(false); },
          [&] {
            RunDialog(kExtractFromFiles, [&](QDialog* dialog) {
              static_cast<CExtractDlg*>(dialog)->AddFiles({m_text});
              Click(dialog, "extract");
              ResumeFailing(m_left);
              Click(dialog, "transfer");
            });
          });
  }

  // The lists dialog's buttons, each from List 1 and List 2 loaded and one
  // item of List 1 selected; and its Transfer into the main list.
  void listsDialogButtons_data() {
    QTest::addColumn<QString>("button");
    for (const char* name : {"load1", "remove1", "removeAll2", "shift1To2", "shift2To3", "union",
                             "difference", "intersection", "split"}) {
      QTest::newRow(name) << QString::fromLatin1(name);
    }
  }
  void listsDialogButtons() {
    QFETCH(QString, button);
    const QString second = m_dir->filePath(QStringLiteral("second.lse"));
    const QStringList overlap =
        Addresses(QStringLiteral("file"), kFile / 2) + Addresses(QStringLiteral("other"), kFile);
    WriteBytes(second, ListBytes(overlap));
    Start(false);
    CListsDlg dialog(m_frame.get());
    for (long n = 0;; ++n) {
      QVERIFY2(n < kMaxAllocations, "the button never got through");
      dialog.LoadInto(1, m_file);
      dialog.LoadInto(2, second);
      dialog.Model(1).SetSel(true, 4);
      FileDialogs::QueueAnswer({second});
      const bool failed = RunFailingAfter(n, kSmallest, [&] { Click(&dialog, button.toLatin1()); });
      FileDialogs::TakeRequests();
      for (const ListPane* pane :
           {&dialog.Model(1).Data(), &dialog.Model(2).Data(), &dialog.Model(3).Data()}) {
        QVERIFY2(InStep(pane->list, pane->set), qPrintable(QStringLiteral("after %1").arg(n)));
      }
      for (const ShownBox& box : MessageBoxes::TakeShown()) {
        QCOMPARE(box.icon, QMessageBox::Critical);
      }
      if (!failed) {
        qInfo("%ld failing allocations met", n);
        break;
      }
    }
  }

  void listsDialogTransfer() {
    m_transfer = true;
    Sweep([&] { Start(false); },
          [&] {
            RunDialog(kListsOperations, [&](QDialog* dialog) {
              static_cast<CListsDlg*>(dialog)->LoadInto(1, m_file);
              Click(dialog, "shift1To3");
              ResumeFailing(m_left);
              Click(dialog, "transfer");
            });
          });
  }

 private:
  // A main window whose list holds kMain addresses, every third selected,
  // with the modified flag and the path as asked.
  void Start(bool modified, const QString& path = QString()) {
    if (!m_frame) {
      m_document = std::make_unique<CZofrinDoc>();
      m_frame = std::make_unique<CMainFrame>(m_document.get());
      m_view = m_frame->View();
    }
    m_document->OnNewDocument();
    m_document->SetPathName(path);
    m_view->OnInitialUpdate();
    ShowAddresses(m_view, Addresses(QStringLiteral("main"), kMain));
    for (std::size_t i = 0; i < std::size_t(kMain); i += 3) m_view->Model().SetSel(true, i);
    m_document->SetModifiedFlag(modified);
    m_frame->UpdateCommandUI();
    MessageBoxes::TakeShown();
    FileDialogs::TakeRequests();
  }

  // Runs `command` with each of its allocations failing in turn, from the
  // state `start` makes, until it gets through; checks after each run that
  // list and set agree, that the flag tells whether the list changed, that
  // a failure was reported and `check` holds.
  void Sweep(const std::function<void()>& start, const std::function<void()>& command,
             const std::function<void(bool)>& check = {}) {
    for (long n = 0;; ++n) {
      QVERIFY2(n < kMaxAllocations, "the command never got through");
      start();
      const QStringList before = Texts(m_view->List());
      const bool wasModified = m_document->IsModified();
      const bool failed = RunFailingAfter(n, kSmallest, command);
      const QString where = QStringLiteral("failing allocation %1").arg(n);
      QVERIFY2(InStep(m_view->List(), m_document->Addresses().Set()), qPrintable(where));
      QVERIFY2(m_view->CountText().endsWith(QString::number(m_view->List().Count())),
               qPrintable(where));
      if (!check) {
        // The flag is set exactly when the list changed (a transfer sets it
        // even when nothing came); a failure before the change leaves it.
        const bool changed = Texts(m_view->List()) != before;
        if (changed) QVERIFY2(m_document->IsModified(), qPrintable(where));
        if (!changed && !m_transfer) {
          QVERIFY2(m_document->IsModified() == wasModified, qPrintable(where));
        }
      }
      for (const ShownBox& box : MessageBoxes::TakeShown()) {
        // The error box, or the file error box while opening.
        QVERIFY2(box.icon == QMessageBox::Critical || box.icon == QMessageBox::Warning,
                 qPrintable(where + QStringLiteral(": ") + box.text));
      }
      if (check) check(failed);
      if (QTest::currentTestFailed()) return;
      if (!failed) {
        qInfo("%ld failing allocations met", n);
        return;
      }
    }
  }

  // Runs a command that opens a modal dialog, with `script` acting in it.
  // Failing is paused while the dialog is set up; the script resumes it
  // where the sweep is meant to act, and the count goes on after the
  // dialog has closed.
  void RunDialog(Id command, const std::function<void(QDialog*)>& script) {
    m_left = PauseFailing();
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      timer.stop();
      script(dialog);
      const long left = PauseFailing();
      if (dialog->isVisible()) dialog->reject();
      ResumeFailing(left);
    });
    timer.start();
    m_frame->Dispatch(command);
  }

  static void Click(QWidget* dialog, const char* name) {
    dialog->findChild<QPushButton*>(QLatin1String(name))->click();
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_file, m_text;
  std::unique_ptr<CZofrinDoc> m_document;
  std::unique_ptr<CMainFrame> m_frame;
  CZofrinView* m_view = nullptr;
  long m_left = -1;
  bool m_transfer = false;
};

ZOFRIN_GUI_TEST_MAIN(AllocationFailuresTest)
#include "allocation_failures_gui_test.moc"
