// A way for long work to hear, while it runs, that it should stop: the
// caller (a progress window's Cancel, say) answers Requested, and Throw
// throws whatever the caller wants to catch. Work that is told to stop
// throws from its next check and leaves what it was given as it was; what
// it was making aside is dropped.
#pragma once

#include <cstddef>

namespace zofrin {

class StopRequest {
 public:
  virtual bool Requested() const noexcept = 0;
  // Throws; called once Requested answers true.
  [[noreturn]] virtual void Throw() const = 0;

  void Check() const {
    if (Requested()) Throw();
  }

 protected:
  ~StopRequest() = default;
};

// Checks a stop request (or none, when it is null) once every
// kStopPollInterval calls to Tick, so that a loop over millions of items
// hears it within a few milliseconds at a negligible cost per item.
inline constexpr std::size_t kStopPollInterval = 16384;

class StopPoll {
 public:
  explicit StopPoll(const StopRequest* stop) : m_stop(stop) {}
  void Tick() {
    if (m_stop != nullptr && ++m_count % kStopPollInterval == 0) m_stop->Check();
  }
  void Check() const {
    if (m_stop != nullptr) m_stop->Check();
  }
  bool Requested() const { return m_stop != nullptr && m_stop->Requested(); }

 private:
  const StopRequest* m_stop;
  std::size_t m_count = 0;
};

}  // namespace zofrin
