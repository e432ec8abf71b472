// A time limit for a step that must never wait on anything: when the step
// is still running after its time, the test program ends with a message
// saying what hung, rather than hanging the whole run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace zofrin::test {

class Watchdog {
 public:
  Watchdog(std::string what, int seconds = 10)
      : m_thread([this, what = std::move(what), seconds] {
          std::unique_lock lock(m_mutex);
          if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_stop; })) {
            std::fprintf(stderr, "FAIL: still waiting after %d s: %s\n", seconds, what.c_str());
            std::_Exit(3);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_done.notify_one();
    m_thread.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_stop = false;
  std::thread m_thread;
};

}  // namespace zofrin::test
