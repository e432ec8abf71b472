// A GoogleTest case that root would pass unchecked runs as nobody instead
// (see as_nobody.h).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/as_nobody.h"

// GoogleTest: as root, runs the current test as nobody, expects it to pass
// there (not to be skipped) and answers true; otherwise answers false and
// the test goes on here.
namespace zofrin::test {
inline bool RanAsNobody() {
  if (!RunningAsRoot()) return false;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const ProcessResult run = RunProcess(AsNobody(
      {SelfPath(), std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()}));
  if (run.exit == 126 || run.exit == 127) {
    // The build lies where nobody may not go: nothing can be proved here.
    [] { GTEST_SKIP() << "the test program cannot run as another user here"; }();
    return true;
  }
  EXPECT_EQ(run.exit, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test."), std::string::npos) << run.out;
  return true;
}
}  // namespace zofrin::test
