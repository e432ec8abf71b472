#include "framework/job_runner.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>
#include <thread>

#include "framework/text_codec.h"
#include "resources/texts.h"

namespace zofrin {
namespace {

int g_progressDelay = 500;
bool g_busy = false;
std::function<void(JobProgress&)> g_beforeWork;

// The progress bar's steps; the work's own units are scaled to these.
constexpr int kBarSteps = 1000;
// How often the progress window reads the work's progress.
constexpr int kPollMs = 50;

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove: return true;
    default: return false;
  }
}

// While a job runs, user input to any window but the progress window is
// dropped, not held back: nothing given meanwhile is carried out later.
class InputBlocker : public QObject {
 public:
  InputBlocker() { qApp->installEventFilter(this); }
  ~InputBlocker() override { qApp->removeEventFilter(this); }
  // `window` takes input; Esc, wherever it is pressed, runs `cancel`.
  void Allow(QWidget* window, std::function<void()> cancel) {
    m_allowed = window;
    m_cancel = std::move(cancel);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!IsUserInput(event->type())) return false;
    // Esc cancels also before the progress window has become the active
    // one, when the key still goes to the window beneath.
    if (m_allowed && m_cancel &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
      // Claimed as an override, so that no shortcut takes the key first.
      if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
      } else {
        m_cancel();
      }
      return true;
    }
    if (m_allowed && watched->isWidgetType() &&
        (watched == m_allowed || m_allowed->isAncestorOf(static_cast<QWidget*>(watched)))) {
      return false;
    }
    // A close asked for is refused, not carried out.
    event->ignore();
    return true;
  }

 private:
  QPointer<QWidget> m_allowed;
  std::function<void()> m_cancel;
};

class OverrideCursor {
 public:
  OverrideCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
  OverrideCursor(const OverrideCursor&) = delete;
  OverrideCursor& operator=(const OverrideCursor&) = delete;
};

void ShowProgress(QProgressDialog& dialog, JobProgress& progress, const JobRunner::Poll& poll) {
  if (poll) poll(progress);
  const JobProgress::State state = progress.Read();
  dialog.setLabelText(state.step);
  if (state.total == 0) {
    dialog.setMaximum(0);
  } else {
    dialog.setMaximum(kBarSteps);
    const std::uint64_t done = std::min(state.done, state.total);
    dialog.setValue(static_cast<int>(done * kBarSteps / state.total));
  }
  if (!state.cancellable) {
    if (auto* cancel = dialog.findChild<QPushButton*>()) cancel->setEnabled(false);
  }
}

}  // namespace

void JobProgress::SetStep(const QString& step) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_step = step;
}

void JobProgress::SetStep(const char* programText) { SetStep(FromProgramText(programText)); }

JobProgress::State JobProgress::Read() const {
  State state;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    state.step = m_step;
  }
  state.done = m_done;
  state.total = m_total;
  state.cancellable = m_cancellable && !m_cancel;
  return state;
}

bool JobRunner::Busy() { return g_busy; }

void JobRunner::RunAside(std::function<void()> work) {
  // A thread of its own: when it cannot start, `work` is dropped with the
  // exception and nothing is lost (a thread pool's task would leak).
  std::thread(std::move(work)).detach();
}
void JobRunner::SetProgressDelay(int milliseconds) { g_progressDelay = milliseconds; }
int JobRunner::ProgressDelay() { return g_progressDelay; }
void JobRunner::SetBeforeWork(std::function<void(JobProgress&)> hook) {
  g_beforeWork = std::move(hook);
}

JobRunner::Outcome JobRunner::Run(QWidget* parent, const QString& title, const char* step,
                                  const Work& work, const Poll& poll) {
  JobProgress progress;
  progress.SetStep(step);
  if (g_busy) {
    // Within another job's wait: done here, at once.
    work(progress);
    return Outcome::kDone;
  }
  g_busy = true;
  struct Idle {
    ~Idle() { g_busy = false; }
  } idle;

  bool cancelled = false;
  std::exception_ptr failure;
  const OverrideCursor busy;
  InputBlocker blocker;
  QEventLoop loop;
  std::unique_ptr<QThread> thread(QThread::create([&] {
    // Nothing thrown leaves the thread: it is handed to the waiting side.
    try {
      if (g_beforeWork) g_beforeWork(progress);
      work(progress);
    } catch (const JobCancelled&) {
      cancelled = true;
    } catch (...) {
      failure = std::current_exception();
    }
  }));
  QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit,
                   Qt::QueuedConnection);

  // The progress window comes only for work that takes a while.
  std::unique_ptr<QProgressDialog> dialog;
  QTimer ticks;
  ticks.setInterval(kPollMs);
  QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
    // Progress is only shown: a failure to show it is let pass, so that
    // nothing is thrown into the event loop.
    try {
      if (dialog) ShowProgress(*dialog, progress, poll);
    } catch (...) {
    }
  });
  QTimer later;
  later.setSingleShot(true);
  QObject::connect(&later, &QTimer::timeout, &loop, [&] {
    try {
      dialog = std::make_unique<QProgressDialog>(QString(), FromProgramText(texts::kCancel), 0,
                                                 kBarSteps, parent);
      dialog->setObjectName(QStringLiteral("jobProgress"));
      dialog->setWindowTitle(title);
      dialog->setAutoClose(false);
      dialog->setAutoReset(false);
      dialog->setMinimumDuration(0);
      dialog->setMinimumWidth(400);
      // Modal to its window, as the windows under it take no input anyway;
      // Esc then reaches it wherever the focus was.
      dialog->setWindowModality(Qt::WindowModal);
      // The Cancel button, Esc and the close box all cancel.
      auto cancel = [&progress, &poll] {
        progress.RequestCancel();
        try {
          if (poll) poll(progress);
        } catch (...) {
        }
      };
      QObject::connect(dialog.get(), &QProgressDialog::canceled, &loop, cancel);
      QObject::connect(dialog.get(), &QDialog::rejected, &loop, cancel);
      ShowProgress(*dialog, progress, poll);
      blocker.Allow(dialog.get(), cancel);
      dialog->show();
      ticks.start();
    } catch (...) {
      dialog.reset();
    }
  });

  thread->start();
  later.start(g_progressDelay);
  loop.exec();
  thread->wait();
  ticks.stop();
  dialog.reset();
  if (failure) std::rethrow_exception(failure);
  // A Cancel given after the work's end, before its result is in place,
  // still cancels, unless the work had passed the point of no return.
  if (progress.CancelRequested() && progress.Cancellable()) cancelled = true;
  return cancelled ? Outcome::kCancelled : Outcome::kDone;
}

}  // namespace zofrin
