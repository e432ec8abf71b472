// Work shared between threads when memory runs out: a thread that cannot
// be started leaves its work to the others, a failure in either half of a
// two-thread run is thrown once both have ended, and nothing ends the
// program through std::terminate.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "address/display_sort.h"
#include "address/run_both.h"
#include "address/sorted_list.h"
#include "test_allocator.h"

namespace zofrin {
namespace {

using sorted_detail::Item;

// Enough items to be sorted on three threads, whatever memory is left: a
// thread that cannot be started, after one that could, leaves its share to
// the others, and a buffer that cannot be had leaves its texts to be
// sorted by comparison.
TEST(ThreadsAllocationTest, DisplaySortSortsThroughEveryFailedAllocation) {
  std::mt19937_64 rng(7);
  std::string text;
  std::vector<Item> items;
  for (std::size_t i = 0; i < kParallelDisplaySortMin + 1000; ++i) {
    std::string address = std::to_string(rng() % 100000) + "@example.com";
    if (rng() % 2) address[0] = 'A' + static_cast<char>(rng() % 26);
    items.push_back({FoldedKey(address), AppendStoredText(text, address)});
  }
  const auto before = [&](const Item& a, const Item& b) {
    TextBase base;
    base.base[0] = text.data();
    return CompareDisplay(base.View(a.text), base.View(b.text)) < 0;
  };
  bool failed = true;
  for (long n = 0; failed; ++n) {
    std::vector<Item> sorted = items;
    failed = test::RunFailingAfter(n, 0, [&] { SortDisplayOrder(sorted, text.data(), 3); });
    ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), before)) << "failing after " << n;
  }
  // Words alone, split into ranges first: each of its buffers may be missing.
  std::vector<TextRef> words;
  for (const Item& item : items) words.push_back(item.text);
  TextBase base;
  base.base[0] = text.data();
  failed = true;
  for (long n = 0; failed; ++n) {
    std::vector<TextRef> sorted = words;
    failed = test::RunFailingAfter(n, 0, [&] { SortDisplayOrder(sorted, base, 3, nullptr, 5000); });
    ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                               [&](TextRef a, TextRef b) {
                                 return before({0, a}, {0, b});
                               }))
        << "words, failing after " << n;
  }
}

TEST(ThreadsAllocationTest, RunBothRunsBothHalvesAndReportsAFailureAfterBoth) {
  struct Case {
    const char* name;
    bool sideFails, mainFails;
    long failAfter;  // -1: the second thread starts
  };
  const Case cases[] = {
      {"side fails", true, false, -1},
      {"main fails", false, true, -1},
      {"both fail", true, true, -1},
      {"no second thread", false, false, 0},
      {"no second thread, side fails", true, false, 0},
  };
  for (const Case& c : cases) {
    std::atomic<int> ended{0};
    const auto half = [&](bool fails) {
      return [&ended, fails] {
        ++ended;
        if (fails) throw std::runtime_error("half failed");
      };
    };
    bool thrown = false;
    test::FailAllocationAfter(c.failAfter);
    try {
      RunBoth(half(c.sideFails), half(c.mainFails));
    } catch (const std::runtime_error&) {
      // Both halves have ended by the time the failure arrives.
      thrown = ended == 2;
    }
    test::FailAllocationAfter(-1);
    EXPECT_EQ(ended, 2) << c.name;
    EXPECT_EQ(thrown, c.sideFails || c.mainFails) << c.name;
  }
}

}  // namespace
}  // namespace zofrin
