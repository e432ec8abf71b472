// Long work off the interface thread: one way for every command whose work
// grows with the list.
//
// A job is split in two. Its work runs on a thread of its own and only
// reads what the program shows (the lists, the document): it makes its
// result aside. Once the work has finished, the command puts the result in
// place on the interface thread, in one step. Meanwhile the event loop
// runs: windows paint and timers fire, but every window other than the
// progress window takes no input (nothing typed or clicked is carried out
// later against a changed list). The busy cursor shows at once; should the
// work last longer than about half a second, a progress window says what is
// being done and how far it is, and offers Cancel.
//
// Cancel ends the work at its next check and the command drops what was
// made aside: every list, set and file stays as it was. A failure of the
// work (running out of memory too) is thrown again on the interface
// thread, to the command's guarded dispatch point.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "address/stop_request.h"

class QWidget;

namespace zofrin {

// Thrown by JobProgress::CheckCancel in the work once Cancel was pressed.
struct JobCancelled {};

// What the work tells the progress window, and the Cancel it hears. The
// work's thread writes, the interface thread reads. The core's long steps
// hear Cancel through it as a StopRequest.
class JobProgress final : public StopRequest {
 public:
  bool Requested() const noexcept override { return m_cancel; }
  [[noreturn]] void Throw() const override { throw JobCancelled{}; }

  // What is being done now (say the file being read); a `const char*` is
  // program text.
  void SetStep(const QString& step);
  void SetStep(const char* programText);
  // How much there is to do, in any unit; 0 when that is not known.
  void SetTotal(std::uint64_t total) { m_total = total; }
  void SetDone(std::uint64_t done) { m_done = done; }
  void Advance(std::uint64_t amount = 1) { m_done += amount; }
  // From here on Cancel is not offered (the work has passed the point
  // where it could still leave everything as it was).
  void EndCancellable() { m_cancellable = false; }
  bool CancelRequested() const { return m_cancel; }
  bool Cancellable() const { return m_cancellable; }
  // Throws JobCancelled once Cancel was pressed.
  void CheckCancel() const {
    if (m_cancel) throw JobCancelled{};
  }

  struct State {
    QString step;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool cancellable = true;
  };
  State Read() const;
  void RequestCancel() { m_cancel = true; }

 private:
  mutable std::mutex m_mutex;
  QString m_step;
  std::atomic<std::uint64_t> m_done{0};
  std::atomic<std::uint64_t> m_total{0};
  std::atomic<bool> m_cancellable{true};
  std::atomic<bool> m_cancel{false};
};

class JobRunner {
 public:
  enum class Outcome { kDone, kCancelled };
  using Work = std::function<void(JobProgress& progress)>;
  // Called on the interface thread each time the progress window is drawn,
  // for work whose progress is kept elsewhere: it may set the step and how
  // far the work is, and read whether Cancel was pressed.
  using Poll = std::function<void(JobProgress& progress)>;

  // Runs `work` on a thread of its own and returns once it has ended:
  // kDone when it ran to its end, kCancelled when it stopped at Cancel
  // (JobCancelled). Any other failure of the work is thrown again here.
  // `parent` is the window the progress window belongs to; `title` its
  // caption. Jobs do not nest: one asked for while another runs runs at
  // once on this thread.
  // `step` (program text) says what is being done until the work says more.
  static Outcome Run(QWidget* parent, const QString& title, const char* step, const Work& work,
                     const Poll& poll = nullptr);

  // Whether a job is running now: requests from outside wait for its end.
  static bool Busy();

  // Lets `value` go on another thread, so that giving back the memory of a
  // large list (the old one a result replaced, or a result cancelled) does
  // not hold the interface thread. When no thread can take it, it goes
  // here.
  template <class T>
  static void DropAside(T&& value) noexcept {
    try {
      RunAside(
          [held = std::make_shared<std::decay_t<T>>(std::move(value))]() mutable { held.reset(); });
    } catch (...) {
    }
  }

  // How long the work may run before its progress window shows, in ms.
  static void SetProgressDelay(int milliseconds);
  static int ProgressDelay();
  // For tests: called on the work's thread before each job's work.
  static void SetBeforeWork(std::function<void(JobProgress&)> hook);

 private:
  // Runs `work` on a thread of its own; throws when it cannot.
  static void RunAside(std::function<void()> work);
};

}  // namespace zofrin
