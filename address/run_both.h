// Work shared between threads, with one rule for failures everywhere:
// - a thread that cannot be started (no memory, no thread left) is simply
//   missing, and the threads there are, this one included, do its work;
// - a failure inside any of them is thrown here, once all have ended;
// - no thread is ever left joinable, so nothing ends in std::terminate.
#pragma once

#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zofrin {

class WorkerThreads {
 public:
  WorkerThreads() = default;
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  // Waits for every thread; a failure not yet taken by Join is dropped.
  ~WorkerThreads() { JoinAll(); }

  // Reserves room for `count` threads, so that starting them needs no
  // further memory here. Throws when there is none.
  void Reserve(std::size_t count) { m_threads.reserve(count); }

  // Runs `work` on a new thread; answers false, and runs nothing, when no
  // thread could be started: the caller then does that work itself.
  template <class Work>
  bool Start(Work& work) noexcept {
    try {
      m_threads.emplace_back([this, &work]() noexcept {
        try {
          work();
        } catch (...) {
          Record(std::current_exception());
        }
      });
      return true;
    } catch (...) {
      return false;
    }
  }

  std::size_t Count() const { return m_threads.size(); }

  // Waits for every thread and throws the first failure one of them had.
  void Join() {
    JoinAll();
    if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
  }

 private:
  void JoinAll() noexcept {
    for (std::thread& thread : m_threads) thread.join();
    m_threads.clear();
  }
  void Record(std::exception_ptr failure) noexcept {
    const std::lock_guard lock(m_mutex);
    if (!m_failure) m_failure = std::move(failure);
  }

  std::vector<std::thread> m_threads;
  std::mutex m_mutex;
  std::exception_ptr m_failure;
};

// Runs `side` on a second thread while `main` runs on this one, and waits
// for both; without a second thread both run here, one after the other.
// Both always run to their end; a failure of either is thrown once both
// have ended, main's first.
template <class Side, class Main>
void RunBoth(Side&& side, Main&& main) {
  WorkerThreads worker;
  std::exception_ptr sideFailure;
  if (!worker.Start(side)) {
    try {
      side();
    } catch (...) {
      sideFailure = std::current_exception();
    }
  }
  // A failure here leaves through the worker's destructor, which waits for
  // the side first.
  main();
  worker.Join();
  if (sideFailure) std::rethrow_exception(sideFailure);
}

}  // namespace zofrin
