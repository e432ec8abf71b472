// Root passes every permission check, so a test of what a user may not do
// proves nothing as root. There, the test case runs once more in a child
// process as the user "nobody": the same test program, asked for just that
// case, and that run decides the case. CI runs as root, so these cases run
// there too instead of being skipped.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace zofrin::test {

inline bool RunningAsRoot() { return ::geteuid() == 0; }

// `argv` run as nobody, without root's groups.
inline std::vector<std::string> AsNobody(std::vector<std::string> argv) {
  argv.insert(argv.begin(),
              {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  return argv;
}

// The running test program.
inline std::string SelfPath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace zofrin::test
