// Long work runs off the interface thread: for each kind of job (opening a
// list, saving it, Delete, copying, an operation of the lists dialog,
// extraction from files)
// the event loop keeps running while the work waits, the busy cursor and
// then the progress window show, input to the windows is dropped rather
// than carried out later, and Cancel leaves every list as it was. The work
// is held at its start by a hook until the test lets it go or cancels it.
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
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
#include "framework/list_pane.h"
#include "gui_test_support.h"

using namespace zofrin;
using namespace zofrin::test;

namespace {

const QStringList kMain = {"ann@example.com", "bob@example.com", "carl@example.com",
                           "dora@example.com"};

// What a job's windows showed and did while its work was held.
struct Seen {
  int ticks = 0;  // a timer's firings meanwhile
  bool busyCursor = false;
  QString step;  // the progress window's text
};

// Everything a pane and its window hold that a job must not change when
// cancelled, nor input given meanwhile.
QStringList PaneState(CListPane* pane) {
  QStringList state = Texts(pane->List());
  state << QStringLiteral("| selected:");
  for (int index : SelectedIndexes(pane->List())) state << QString::number(index);
  return state;
}

}  // namespace

class JobsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    UseScriptedUi();
    JobRunner::SetProgressDelay(20);
    JobRunner::SetBeforeWork([this](JobProgress& progress) {
      m_held = true;
      while (!m_release && !progress.CancelRequested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      m_held = false;
    });
  }
  void cleanupTestCase() { JobRunner::SetBeforeWork(nullptr); }

  void init() {
    // Jobs that set a case up run freely; only the one a case holds waits.
    m_release = true;
    m_dir = std::make_unique<QTemporaryDir>();
    m_document = std::make_unique<CZofrinDoc>();
    m_frame = std::make_unique<CMainFrame>(m_document.get());
    m_view = m_frame->View();
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    ShowAddresses(m_view, kMain);
    m_view->Model().SetSel(true, 1);
  }

  void cleanup() {
    m_frame.reset();
    m_document.reset();
    const auto shown = MessageBoxes::TakeShown();
    QVERIFY2(shown.empty(), shown.empty() ? "" : qPrintable(shown.front().text));
  }

  // Each kind of job, cancelled: what it would have changed stays, and so
  // does what the input given meanwhile would have changed.
  void cancelLeavesEverythingAsItWas_data() {
    QTest::addColumn<QString>("job");
    for (const char* job : {"open", "save", "delete", "copy", "lists dialog union", "extraction"}) {
      QTest::newRow(job) << QString::fromLatin1(job);
    }
  }
  void cancelLeavesEverythingAsItWas() {
    QFETCH(QString, job);
    std::unique_ptr<QWidget> dialog;
    CListPane* pane = m_view->ListPane();
    std::function<void()> start;
    std::function<QStringList()> state = [&] {
      return PaneState(pane) << m_frame->windowTitle() << QString::number(m_document->IsModified());
    };
    if (job == "open") {
      const QString other = m_dir->filePath(QStringLiteral("other.lse"));
      WriteBytes(other, ListBytes({"zed@example.com"}));
      start = [&, other] { m_frame->Controller()->OpenDocumentFile(other); };
    } else if (job == "save") {
      // Over a file that holds something else: it keeps every byte.
      const QString saved = m_dir->filePath(QStringLiteral("saved.lse"));
      WriteBytes(saved, ListBytes({"old@example.com"}));
      QVERIFY(m_frame->Controller()->OpenDocumentFile(saved, false));
      ShowAddresses(m_view, kMain);
      m_view->Model().SetSel(true, 1);
      m_document->SetModifiedFlag(true);
      state = [&, saved, state] {
        return state() << QString::fromLatin1(ReadBytes(saved).toHex());
      };
      start = [&] { m_frame->Dispatch(commands::kFileSave); };
    } else if (job == "delete") {
      start = [&] { m_frame->Dispatch(commands::kDelete); };
    } else if (job == "copy") {
      QApplication::clipboard()->setText(QStringLiteral("before"));
      state = [&, state] { return state() << QApplication::clipboard()->text(); };
      start = [&] { m_frame->Dispatch(commands::kCopySelected); };
    } else if (job == "lists dialog union") {
      auto* lists = new CListsDlg(m_frame.get());
      dialog.reset(lists);
      const QString first = m_dir->filePath(QStringLiteral("first.lse"));
      WriteBytes(first, ListBytes({"x@example.com", "y@example.com"}));
      lists->LoadInto(1, first);
      lists->LoadInto(2, first);
      lists->Model(3).Replace(MakePane({"old@example.com"}));
      pane = lists->Pane(3);
      const auto panes = [lists] {
        return PaneState(lists->Pane(1)) << PaneState(lists->Pane(2)) << PaneState(lists->Pane(3))
                                         << lists->findChild<QLabel*>("count3")->text();
      };
      state = panes;
      start = [lists] { lists->findChild<QPushButton*>("union")->click(); };
    } else {
      auto* extract = new CExtractDlg(m_frame.get());
      dialog.reset(extract);
      const QString text = m_dir->filePath(QStringLiteral("mail.txt"));
      WriteBytes(text, "write to eve@example.com or fred@example.com");
      extract->AddFiles({text});
      pane = extract->AddressesPane();
      state = [extract] {
        return PaneState(extract->AddressesPane())
               << extract->findChild<QLabel*>("addressCount")->text();
      };
      start = [extract] { extract->findChild<QPushButton*>("extract")->click(); };
    }
    if (dialog) {
      dialog->show();
      QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }
    const QStringList before = state();
    QWidget* window = pane->window();

    const Seen seen = RunHeld(start, [&] {
      // Input meant for the list and its window while the work runs.
      QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, pane->RowRect(0).center());
      QTest::keyClick(pane, Qt::Key_End, Qt::ShiftModifier);
      QTest::keyClick(window, Qt::Key_Escape);
      window->close();
      return true;  // then Cancel
    });
    QVERIFY2(seen.ticks >= 3, qPrintable(QString::number(seen.ticks)));
    QVERIFY(seen.busyCursor);
    QVERIFY2(!seen.step.isEmpty(), "no progress window");
    QVERIFY(window->isVisible());
    QCOMPARE(state(), before);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(m_frame->findChild<QProgressDialog*>() == nullptr);
  }

  // Let go, the same job finishes and its result is in place at once.
  void finishedJobPutsItsResultInPlace() {
    const Seen seen = RunHeld([&] { m_frame->Dispatch(commands::kDelete); }, [] { return false; });
    QVERIFY(seen.ticks >= 3);
    QCOMPARE(Texts(m_view->List()),
             QStringList({"ann@example.com", "carl@example.com", "dora@example.com"}));
    QCOMPARE(SortedKeys(m_document->Addresses().Set()), Texts(m_view->List()));
    QCOMPARE(m_view->CountText(), QStringLiteral("Number of addresses: 3"));
    QVERIFY(m_document->IsModified());
  }

 private:
  // Starts a job with `start` while its work is held; once the progress
  // window shows, runs `meanwhile`, then cancels (when it answers true) or
  // lets the work go on. Answers what was seen meanwhile.
  Seen RunHeld(const std::function<void()>& start, const std::function<bool()>& meanwhile) {
    Seen seen;
    m_release = false;
    QTimer ticking;
    ticking.setInterval(5);
    connect(&ticking, &QTimer::timeout, this, [&] { ++seen.ticks; });
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, this, [&] {
      QProgressDialog* progress = nullptr;
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QProgressDialog*>(widget); found && found->isVisible()) {
          progress = found;
        }
      }
      if (!progress || !m_held || seen.ticks < 3) return;
      watch.stop();
      seen.busyCursor = QApplication::overrideCursor() &&
                        QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      seen.step = progress->labelText();
      if (meanwhile()) {
        progress->findChild<QPushButton*>()->click();
      } else {
        m_release = true;
      }
    });
    ticking.start();
    watch.start();
    start();
    ticking.stop();
    watch.stop();
    QApplication::processEvents();
    return seen;
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<CZofrinDoc> m_document;
  std::unique_ptr<CMainFrame> m_frame;
  CZofrinView* m_view = nullptr;
  std::atomic<bool> m_held{false};
  std::atomic<bool> m_release{false};
};

ZOFRIN_GUI_TEST_MAIN(JobsTest)
#include "jobs_test.moc"
