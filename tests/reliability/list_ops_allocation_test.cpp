// Memory running out inside the operations that change a list and its set
// together: each operation runs with its first allocation failing, then
// its second, and so on, until it gets through. A run that fails leaves
// every list and set exactly as they were (selection and scroll position
// included); a run that gets through gives what a run without failures
// gives. Operations that only remove never fail at all.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "address/file_io.h"
#include "address/list_file.h"
#include "address/list_ops.h"
#include "test_allocator.h"
#include "test_support.h"

namespace zofrin {
namespace {

using test::Describe;

std::string Describe(const ListPane& pane) {
  return Describe(pane.list) + " top " + std::to_string(pane.list.TopIndex()) + " " +
         Describe(pane.set);
}

// Three panes: List 1 and List 2 overlap and hold case twins, List 3 holds
// something of its own; one item of List 1 is selected.
struct Panes {
  ListPane pane[3];

  Panes() {
    const char* first[] = {"ann@example.com",  "Ann@example.com",  "bob@example.org",
                           "carl@example.net", "dora@example.com", "eve@example.org"};
    const char* second[] = {"bob@example.org", "ANN@example.com", "fred@example.com",
                            "dora@example.com"};
    Fill(pane[0], first);
    Fill(pane[1], second);
    const char* third[] = {"old@example.com"};
    Fill(pane[2], third);
    pane[0].list.SetSel(true, 2);
  }

  template <std::size_t N>
  static void Fill(ListPane& p, const char* (&addresses)[N]) {
    std::vector<std::string_view> views(addresses, addresses + N);
    MergeAddresses(p.list, p.set, views);
  }

  std::string Describe() const {
    return zofrin::Describe(pane[0]) + " | " + zofrin::Describe(pane[1]) + " | " +
           zofrin::Describe(pane[2]);
  }
};

// Runs `operation` on fresh panes with each allocation failing in turn.
// Answers how many failures were met before it got through. An operation
// that may not throw must get through every time.
long Sweep(const std::function<void(Panes&)>& operation, bool mayThrow) {
  Panes expected;
  operation(expected);
  for (long n = 0;; ++n) {
    Panes panes;
    const std::string before = panes.Describe();
    bool threw = false;
    const bool failed = test::RunFailingAfter(n, 0, [&] {
      try {
        operation(panes);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    });
    if (threw) {
      EXPECT_TRUE(mayThrow) << "failing allocation " << n;
      EXPECT_EQ(panes.Describe(), before) << "failing allocation " << n;
    } else {
      EXPECT_EQ(panes.Describe(), expected.Describe()) << "failing allocation " << n;
    }
    if (!failed || n > 10000 || testing::Test::HasFailure()) return n;
  }
}

TEST(ListOpsAllocationTest, EveryOperationChangesWholeOrNotAtAll) {
  const std::string_view incoming[] = {"zed@example.com", "ann@example.com", "ZED@example.com",
                                       "new@example.net", "zed@example.com"};
  const test::TempDir dir;
  const std::string file = dir.File("list.lse");
  {
    AddressSet set;
    for (const char* key : {"x@example.com", "y@example.com", "Bob@example.org"}) set.Store(key);
    ASSERT_TRUE(WriteListFile(file, set).Ok());
  }
  const struct {
    const char* name;
    std::function<void(Panes&)> operation;
    bool mayFail;
  } operations[] = {
      {"merge", [&](Panes& p) { MergeAddresses(p.pane[0].list, p.pane[0].set, incoming); }, true},
      {"load",
       [&](Panes& p) {
         // Reading reports running out of memory as its own failure.
         const ListFileError error = LoadPane(p.pane[1], file);
         if (error.kind == ListFileError::Kind::kOutOfMemory) throw std::bad_alloc();
         ASSERT_TRUE(error.Ok());
       },
       true},
      {"rebuild", [](Panes& p) { RebuildList(p.pane[0].list, p.pane[0].set); }, true},
      {"shift", [](Panes& p) { Shift(p.pane[0], p.pane[2]); }, true},
      {"union", [](Panes& p) { Union(p.pane[0], p.pane[1], p.pane[2]); }, true},
      {"difference", [](Panes& p) { Difference(p.pane[0], p.pane[1], p.pane[2]); }, true},
      {"intersection", [](Panes& p) { Intersection(p.pane[0], p.pane[1], p.pane[2]); }, true},
      {"split", [](Panes& p) { Split(p.pane[0], p.pane[1], p.pane[2]); }, true},
      {"delete", [](Panes& p) { DeleteSelected(p.pane[0].list, p.pane[0].set); }, false},
      {"crop", [](Panes& p) { CropSelected(p.pane[0].list, p.pane[0].set); }, false},
      {"remove all", [](Panes& p) { RemoveAll(p.pane[1]); }, false},
      {"delete aside", [](Panes& p) { p.pane[2] = WithoutItems(p.pane[0], true); }, true},
      {"value", [](Panes& p) { p.pane[0].set.Store("ann@example.com", "a value"); }, true},
      {"long key and value",
       [](Panes& p) {
         p.pane[2].set.Store(std::string(TextRef::kLongLength, 'l'),
                             std::string(TextRef::kLongLength + 1, 'v'));
       },
       true},
      {"crop aside", [](Panes& p) { p.pane[2] = WithoutItems(p.pane[0], false); }, true},
  };
  for (const auto& op : operations) {
    SCOPED_TRACE(op.name);
    const long met = Sweep(op.operation, op.mayFail);
    if (op.mayFail) {
      EXPECT_GT(met, 0) << "no allocation was ever failed";
    }
    std::printf("[          ] %s: %ld failing allocations met\n", op.name, met);
  }
}

// Removing keys never fails, though it may want memory to note entries for
// reuse or to compact the text: it goes without.
TEST(ListOpsAllocationTest, RemovingNeverFails) {
  for (long n = 0; n < 50; ++n) {
    AddressSet set;
    SortedAddressList list;
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; ++i) keys.push_back("user" + std::to_string(i) + "@example.com");
    std::vector<std::string_view> views(keys.begin(), keys.end());
    MergeAddresses(list, set, views);
    list.SetSelRange(true, 0, list.Count() - 1);
    list.SetSel(false, 7);
    test::RunFailingAfter(n, 0, [&] {
      EXPECT_NO_THROW(DeleteSelected(list, set));
      EXPECT_NO_THROW(set.Remove(list.Text(0)));
      EXPECT_NO_THROW(set.Clear());
    });
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_TRUE(set.Empty());
    EXPECT_TRUE(set.Store("again@example.com"));
    EXPECT_TRUE(set.Contains("again@example.com"));
  }
}

// Saving in place keeps the old bytes in memory first: when there is no
// memory for them, the file is left alone.
TEST(ListOpsAllocationTest, SavingInPlaceWithoutMemoryLeavesTheFile) {
  const test::TempDir dir;
  const std::string file = dir.File("list.lse");
  const std::string link = dir.File("link.lse");
  AddressSet old;
  for (int i = 0; i < 100; ++i) old.Store("old" + std::to_string(i) + "@example.com");
  ASSERT_TRUE(WriteListFile(file, old).Ok());
  ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
  const std::string before = test::ReadBytes(file);
  const std::string bytes = "\x01\x00\x0fnew@example.com\x00";
  for (long n = 0;; ++n) {
    FileErrorCause cause = FileErrorCause::kGeneric;
    bool threw = false;
    const bool failed = test::RunFailingAfter(n, 0, [&] {
      try {
        cause = SaveFileBytes(file, bytes);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    });
    if (threw) {
      EXPECT_EQ(test::ReadBytes(link), before);
    } else {
      EXPECT_EQ(cause, FileErrorCause::kNone);
      EXPECT_EQ(test::ReadBytes(link), bytes);
    }
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"link.lse", "list.lse"}));
    if (!failed) break;
  }
}

}  // namespace
}  // namespace zofrin
