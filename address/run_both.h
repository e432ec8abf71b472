// Two pieces of work at once, one on each of two cores.
#pragma once

#include <exception>
#include <thread>

namespace zofrin {

// Runs `side` on a second thread while `main` runs on this one, and waits
// for both. A failure of either is thrown on once both have ended; without
// a second thread both run here, one after the other.
template <class Side, class Main>
void RunBoth(Side&& side, Main&& main) {
  std::exception_ptr sideFailure;
  std::thread worker;
  try {
    worker = std::thread([&]() noexcept {
      try {
        side();
      } catch (...) {
        sideFailure = std::current_exception();
      }
    });
  } catch (...) {
    side();
    main();
    return;
  }
  try {
    main();
  } catch (...) {
    worker.join();
    throw;
  }
  worker.join();
  if (sideFailure) std::rethrow_exception(sideFailure);
}

}  // namespace zofrin
