#include "address/list_ops.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace zofrin {
namespace {

using test::Bytes;
using test::Describe;
using test::Keys;
using Strings = std::vector<std::string>;
constexpr std::size_t npos = SortedAddressList::npos;

// The list with its selected count, then the set.
std::string Describe(const ListPane& pane) {
  return Describe(pane.list) + " " + std::to_string(pane.list.SelectedCount()) + " " +
         Describe(pane.set);
}

// ---- The item-by-item rules, one address or one item at a time. ----

// The exact lookup: Find exact until the item's text equals the address
// byte for byte, passing over case variants.
std::size_t FindAddress(const SortedAddressList& list, const AddressSet& set,
                        std::string_view address) {
  if (!set.Contains(address)) return npos;
  std::set<std::size_t> visited;
  std::size_t start = npos;
  for (;;) {
    const std::size_t index = list.FindExact(start, address);
    if (index == npos) return npos;
    if (list.Text(index) == address) return index;
    if (!visited.insert(index).second) return npos;
    start = index;
  }
}

MergeResult MergeOneByOne(SortedAddressList& list, AddressSet& set, const Strings& addresses) {
  MergeResult result;
  for (const std::string& address : addresses) {
    ++(set.Contains(address) ? result.present : result.fresh);
    const std::size_t index = FindAddress(list, set, address);
    if (index != npos) list.Delete(index);
    list.Insert(address);
    set.Store(address, "");
  }
  return result;
}

std::size_t RemoveOneByOne(SortedAddressList& list, AddressSet& set, bool selected) {
  std::size_t removed = 0;
  while ((selected ? list.SelectedCount() : list.Count() - list.SelectedCount()) > 0) {
    std::size_t i = 0;
    while (list.IsSelected(i) != selected) ++i;
    set.Remove(list.Text(i));
    list.Delete(i);
    ++removed;
  }
  return removed;
}

void Empty(ListPane& pane) {
  pane.list.Reset();
  pane.set.Clear();
}

void Enter(ListPane& pane, std::string_view key) {
  pane.set.Store(key, "");
  pane.list.Insert(key);
}

bool ShiftOneByOne(ListPane& source, ListPane& target) {
  if (source.list.Count() == 0) return false;
  Empty(target);
  for (const std::string& key : Keys(source.set)) Enter(target, key);
  Empty(source);
  return true;
}

void UnionOneByOne(const ListPane& first, const ListPane& second, ListPane& result) {
  if (first.list.Count() == 0 && second.list.Count() == 0) return;
  Empty(result);
  for (const std::string& key : Keys(first.set)) Enter(result, key);
  if (second.list.Count() > 0) {
    for (const std::string& key : Keys(second.set)) {
      if (!result.set.Contains(key)) Enter(result, key);
    }
  }
}

void DifferenceOneByOne(const ListPane& first, const ListPane& second, ListPane& result) {
  Empty(result);
  for (const std::string& key : Keys(first.set)) Enter(result, key);
  if (second.list.Count() > 0) {
    for (const std::string& key : Keys(second.set)) {
      if (!result.set.Contains(key)) continue;
      // The item whose text equals the key exactly, so list and set agree.
      const std::size_t index = FindAddress(result.list, result.set, key);
      result.set.Remove(key);
      result.list.Delete(index);
    }
  }
}

void IntersectionOneByOne(const ListPane& first, const ListPane& second, ListPane& result) {
  Empty(result);
  if (first.list.Count() > 0 && second.list.Count() > 0) {
    for (const std::string& key : Keys(second.set)) {
      if (first.set.Contains(key)) Enter(result, key);
    }
  }
}

SplitResult SplitOneByOne(const ListPane& source, ListPane& above, ListPane& below) {
  if (source.list.Count() == 0) return SplitResult::kEmpty;
  if (source.list.SelectedCount() != 1) return SplitResult::kNeedOneSelected;
  Empty(above);
  Empty(below);
  std::size_t k = 0;
  while (!source.list.IsSelected(k)) ++k;
  for (std::size_t i = 0; i < source.list.Count(); ++i) {
    Enter(i < k ? above : below, source.list.Text(i));
  }
  return SplitResult::kDone;
}

// ---- Random panes of addresses that differ in case only. ----

class ListOpsRandomTest : public testing::Test {
 protected:
  const std::string& AnyAddress() { return m_pool[m_rng() % m_pool.size()]; }

  Strings Addresses(std::size_t most) {
    Strings addresses;
    for (std::size_t n = m_rng() % (most + 1); n > 0; --n) addresses.push_back(AnyAddress());
    return addresses;
  }

  // A pane holding some addresses, a few with a value read from a file,
  // some of them selected.
  ListPane AnyPane(std::size_t most = 12) {
    ListPane pane;
    for (const std::string& address : Addresses(most)) {
      if (pane.set.Store(address, m_rng() % 4 == 0 ? "value" : "")) pane.list.Insert(address);
    }
    for (std::size_t i = 0; i < pane.list.Count(); ++i) {
      if (m_rng() % 5 < 2) pane.list.SetSel(true, i);
    }
    return pane;
  }

  std::mt19937 m_rng{20240611};
  Strings m_pool = [] {
    Strings pool;
    for (const char* name : {"ann", "Ann", "ANN", "bob", "Bob", "eve", "hugo", "Hugo", "mo.x"}) {
      for (const char* domain : {"@x.org", "@X.org", "@example.com"}) {
        pool.push_back(std::string(name) + domain);
      }
    }
    // Addresses too long for an item or entry to hold their length.
    pool.push_back(std::string(TextRef::kLongLength, 'l') + "@x.org");
    pool.push_back(std::string(TextRef::kLongLength, 'L') + "@x.org");
    return pool;
  }();
};

TEST_F(ListOpsRandomTest, MergeEqualsMergingOneByOne) {
  for (int round = 0; round < 500; ++round) {
    ListPane bulk = AnyPane();
    ListPane single = bulk;
    const Strings addresses = Addresses(15);
    const std::vector<std::string_view> views(addresses.begin(), addresses.end());
    const MergeResult got = MergeAddresses(bulk.list, bulk.set, views);
    const MergeResult want = MergeOneByOne(single.list, single.set, addresses);
    ASSERT_EQ(Describe(bulk), Describe(single)) << "round " << round;
    ASSERT_EQ(got.fresh, want.fresh);
    ASSERT_EQ(got.present, want.present);
  }
}

TEST_F(ListOpsRandomTest, DeleteAndCropEqualRemovingOneByOne) {
  for (int round = 0; round < 300; ++round) {
    const ListPane start = AnyPane();
    for (bool selected : {true, false}) {
      ListPane bulk = start, single = start;
      const std::size_t got =
          selected ? DeleteSelected(bulk.list, bulk.set) : CropSelected(bulk.list, bulk.set);
      ASSERT_EQ(got, RemoveOneByOne(single.list, single.set, selected));
      ASSERT_EQ(Describe(bulk), Describe(single)) << Describe(start);
      // Made aside, by whichever way suits how many stay.
      ASSERT_EQ(Describe(WithoutItems(start, selected)), Describe(single)) << Describe(start);
    }
  }
}

TEST_F(ListOpsRandomTest, ShiftEqualsMovingOneByOne) {
  for (int round = 0; round < 300; ++round) {
    ListPane source = AnyPane(), target = AnyPane();
    ListPane source2 = source, target2 = target;
    const std::string aside = Describe(ShiftedSet(source.set));
    const bool moves = !source.list.Empty();
    ASSERT_EQ(Shift(source, target), ShiftOneByOne(source2, target2));
    ASSERT_EQ(Describe(source), Describe(source2));
    ASSERT_EQ(Describe(target), Describe(target2));
    // The set made aside is the one a moved source gives the target.
    if (moves) {
      ASSERT_EQ(aside, Describe(target.set));
    }
  }
}

TEST_F(ListOpsRandomTest, SetOperationsEqualTheirOneByOneRules) {
  using Bulk = void (*)(const ListPane&, const ListPane&, ListPane&, const StopRequest*);
  using Single = void (*)(const ListPane&, const ListPane&, ListPane&);
  const struct {
    const char* name;
    Bulk bulk;
    Single single;
  } operations[] = {{"union", Union, UnionOneByOne},
                    {"difference", Difference, DifferenceOneByOne},
                    {"intersection", Intersection, IntersectionOneByOne}};
  // Every other round the lists come from files, and keep their texts in
  // the files' bytes, as do the results made of them.
  auto reread = [](const ListPane& pane) {
    ListPane read;
    EXPECT_EQ(ReadListAndKeys(WriteListBytes(pane.set), read.set, read.list),
              ListFileError::Kind::kNone);
    return read;
  };
  for (int round = 0; round < 400; ++round) {
    ListPane first = AnyPane(round % 5 == 0 ? 0 : 12);
    ListPane second = AnyPane(round % 7 == 0 ? 0 : 12);
    if (round % 2 == 1) first = reread(first), second = reread(second);
    const ListPane result = AnyPane();
    for (const auto& op : operations) {
      ListPane got = result, want = result;
      op.bulk(first, second, got, nullptr);
      op.single(first, second, want);
      ASSERT_EQ(Describe(got), Describe(want))
          << op.name << " of " << Describe(first) << " and " << Describe(second);
      // The bulk results also equal what the set-only functions give.
      AddressSet sets = result.set;
      if (op.bulk == Union) UniteSets(first.set, second.set, sets);
      if (op.bulk == Difference) SubtractSets(first.set, second.set, sets);
      if (op.bulk == Intersection) IntersectSets(first.set, second.set, sets);
      ASSERT_EQ(Describe(sets), Describe(want.set)) << op.name;
      // The results go on as lists of their own.
      const Strings more = Addresses(4);
      const std::vector<std::string_view> views(more.begin(), more.end());
      for (ListPane* pane : {&got, &want}) {
        MergeAddresses(pane->list, pane->set, views);
        pane->list.SetSel(true, 0);
        DeleteSelected(pane->list, pane->set);
      }
      ASSERT_EQ(Describe(got), Describe(want)) << op.name;
    }
  }
}

TEST_F(ListOpsRandomTest, SplitEqualsCopyingOneByOne) {
  for (int round = 0; round < 400; ++round) {
    ListPane source = AnyPane();
    // Mostly exactly one selected item, anywhere from first to last.
    if (round % 4 != 0 && source.list.Count() > 0) {
      source.list.SetSelRange(false, 0, source.list.Count() - 1);
      source.list.SetSel(true, m_rng() % source.list.Count());
    }
    const ListPane before = source;
    ListPane above = AnyPane(), below = AnyPane();
    ListPane above2 = above, below2 = below;
    const SplitResult got = Split(source, above, below);
    ASSERT_EQ(got, SplitOneByOne(source, above2, below2));
    ASSERT_EQ(Describe(above), Describe(above2)) << Describe(source);
    ASSERT_EQ(Describe(below), Describe(below2)) << Describe(source);
    ASSERT_EQ(Describe(source), Describe(before));
  }
}

// ---- Named cases. ----

ListPane PaneOf(const Strings& addresses) {
  ListPane pane;
  for (const std::string& address : addresses) Enter(pane, address);
  return pane;
}

TEST(ListOpsTest, MergeTakesPresentAddressesOutAndInAgain) {
  ListPane pane = PaneOf({"ann@x.org", "Ann@x.org", "bob@x.org", "eve@x.org"});
  pane.list.SetSelRange(true, 0, 3);
  pane.list.SetPageRows(1);
  const std::vector<std::string_view> addresses = {"ann@x.org", "hugo@x.org", "ann@x.org",
                                                   "hugo@x.org"};
  const MergeResult result = MergeAddresses(pane.list, pane.set, addresses);
  EXPECT_EQ(result.fresh, 1u);
  EXPECT_EQ(result.present, 3u);
  EXPECT_EQ(Describe(pane.list), "[Ann@x.org*, ann@x.org, bob@x.org*, eve@x.org*, hugo@x.org]");
  EXPECT_EQ(pane.set.Count(), 5u);
  EXPECT_EQ(pane.list.TopIndex(), 4u);  // where the last address already present stands
}

TEST(ListOpsTest, UnionOfTwoEmptyPanesLeavesTheResultAlone) {
  const ListPane empty;
  ListPane result = PaneOf({"keep@x.org"});
  Union(empty, empty, result);
  EXPECT_EQ(Describe(result), "[keep@x.org] 0 {keep@x.org=}");
  Union(empty, PaneOf({"b@x.org", "a@x.org"}), result);
  EXPECT_EQ(Describe(result.list), "[a@x.org, b@x.org]");
}

TEST(ListOpsTest, CaseVariantsAreDifferentMembers) {
  const ListPane first = PaneOf({"Ann@x.org", "ann@x.org", "bob@x.org"});
  const ListPane second = PaneOf({"ann@x.org", "BOB@x.org"});
  ListPane result = PaneOf({"old@x.org"});

  Union(first, second, result);
  EXPECT_EQ(result.set.Count(), 4u);
  EXPECT_EQ(Describe(result.list), "[Ann@x.org, ann@x.org, BOB@x.org, bob@x.org]");

  // The item that goes is the one equal to the key, not its case variant.
  Difference(first, second, result);
  EXPECT_EQ(Describe(result.list), "[Ann@x.org, bob@x.org]");
  EXPECT_EQ(result.set.Count(), 2u);
  EXPECT_TRUE(result.set.Contains("Ann@x.org"));
  EXPECT_TRUE(result.set.Contains("bob@x.org"));

  Intersection(first, second, result);
  EXPECT_EQ(Describe(result), "[ann@x.org] 0 {ann@x.org=}");
  Intersection(first, ListPane(), result);
  EXPECT_EQ(Describe(result), "[] 0 {}");
}

// Keys are the same up to their first zero byte, as a list file may hold
// them: each result's list shows exactly the bytes its set keeps.
TEST(ListOpsTest, KeysAlikeUpToAZeroByte) {
  const std::string a("zed\0a@x.org", 11), b("zed\0b@x.org", 11);
  const ListPane first = PaneOf({a, "bob@x.org"});
  const ListPane second = PaneOf({b, "amy@x.org"});
  ListPane result;
  Union(first, second, result);
  EXPECT_EQ(test::Texts(result.list), (Strings{"amy@x.org", "bob@x.org", a}));
  EXPECT_EQ(test::Keys(result.set).size(), 3u);
  Intersection(first, second, result);
  EXPECT_EQ(test::Texts(result.list), Strings{b});
  EXPECT_EQ(test::Keys(result.set), Strings{b});
  Difference(first, second, result);
  EXPECT_EQ(Describe(result), "[bob@x.org] 0 {bob@x.org=}");
}

// A loaded pane's list shows exactly its set's keys, also where a file
// holds a key twice, a wide string or keys alike up to a zero byte.
TEST(ListOpsTest, LoadedListShowsTheKeysOfTheSet) {
  test::TempDir dir;
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"plain", Bytes("\x02\x00\x05"
                      "b@x.o\x00\x05"
                      "A@x.o\x00")},
      {"a key twice", Bytes("\x03\x00\x05"
                            "b@x.o\x00\x05"
                            "A@x.o\x00\x05"
                            "b@x.o\x01v")},
      {"a wide string", Bytes("\x02\x00\xFF\xFE\xFF\x03"
                              "a\x00"
                              "b\x00"
                              "c\x00\x00\x05"
                              "A@x.o\x00")},
      {"alike up to a zero byte", Bytes("\x03\x00\x03z\x00"
                                        "a\x00\x03z\x00"
                                        "b\x00\x01"
                                        "c\x00")},
      {"an empty key", Bytes("\x02\x00\x00\x00\x05"
                             "A@x.o\x00")},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = dir.File("list.lse");
    test::WriteBytes(path, file.bytes);
    ListPane pane;
    ASSERT_TRUE(LoadPane(pane, path).Ok());
    AddressSet set;
    ASSERT_TRUE(ReadListFile(path, set).Ok());
    SortedAddressList list;
    RebuildList(list, set);
    EXPECT_EQ(Describe(pane), Describe(ListPane{std::move(list), std::move(set)}));
  }
}

// A pane read from a list file keeps its texts in the file's bytes; it must
// behave as a pane that copied them, through values stored again, merges
// and deletions deep enough to compact both the set and the list, and it
// never writes into those bytes.
TEST(ListOpsTest, PaneKeepingItsTextsInTheFileBytesActsAsACopiedOne) {
  AddressSet original;
  for (int i = 0; i < 6000; ++i) {
    const std::string name = "user" + std::to_string(i * 7919 % 6000);
    original.Store(name + "@example.org", i % 5 == 0 ? "a value" : "");
    if (i % 3 == 0) original.Store(name + "@EXAMPLE.org");
  }
  // Texts too long for an item or entry to hold their length are copied.
  original.Store(std::string(TextRef::kLongLength + 1, 'z') + "@example.org",
                 std::string(TextRef::kLongLength, 'v'));
  original.Store(std::string(TextRef::kLongLength, 'Z') + "@example.org");
  const std::string bytes = WriteListBytes(original);
  ListPane shared;
  ASSERT_EQ(ReadListAndKeys(std::string(bytes), shared.set, shared.list),
            ListFileError::Kind::kNone);
  ListPane copied;
  ASSERT_EQ(ReadListBytes(bytes, copied.set), ListFileError::Kind::kNone);
  RebuildList(copied.list, copied.set);
  ASSERT_EQ(Describe(shared), Describe(copied));

  for (ListPane* pane : {&shared, &copied}) {
    pane->set.Store("user5@example.org", "v");  // shorter value
    pane->set.Store("user10@example.org", "a longer value");
    pane->set.Store("user15@example.org", "");
    const std::vector<std::string_view> merged = {"new@example.org", "user20@example.org"};
    MergeAddresses(pane->list, pane->set, merged);
    for (std::size_t i = 0; i < pane->list.Count(); i += 3) pane->list.SetSel(true, i);
    CropSelected(pane->list, pane->set);
    pane->list.SetSelRange(true, 0, pane->list.Count() / 2);
    DeleteSelected(pane->list, pane->set);
  }
  EXPECT_EQ(Describe(shared), Describe(copied));
  EXPECT_EQ(WriteListBytes(shared.set), WriteListBytes(copied.set));

  // A value stored again, shorter, goes elsewhere: the bytes stay as read.
  const SharedBytes file = std::make_shared<const std::string>(bytes);
  AddressSet set;
  ASSERT_EQ(ReadListBytes(file, set), ListFileError::Kind::kNone);
  set.Store("user0@example.org", "v");
  EXPECT_EQ(*file, bytes);
  EXPECT_EQ(set.Value("user0@example.org"), "v");
}

TEST(ListOpsTest, SplitRefusals) {
  ListPane source = PaneOf({"a@x.org", "b@x.org", "c@x.org"});
  ListPane above = PaneOf({"old@x.org"}), below = PaneOf({"old@x.org"});
  EXPECT_EQ(Split(source, above, below), SplitResult::kNeedOneSelected);
  source.list.SetSel(true, 0);
  source.list.SetSel(true, 2);
  EXPECT_EQ(Split(source, above, below), SplitResult::kNeedOneSelected);
  EXPECT_EQ(Split(ListPane(), above, below), SplitResult::kEmpty);
  EXPECT_EQ(Describe(above), "[old@x.org] 0 {old@x.org=}");
  EXPECT_EQ(Describe(below), "[old@x.org] 0 {old@x.org=}");

  source.list.SetSel(false, 0);
  EXPECT_EQ(Split(source, above, below), SplitResult::kDone);
  EXPECT_EQ(Describe(above.list), "[a@x.org, b@x.org]");
  EXPECT_EQ(Describe(below.list), "[c@x.org]");
}

TEST(ListOpsTest, LoadPaneReplacesOrLeavesThePaneAsItWas) {
  test::TempDir dir;
  ListPane pane = PaneOf({"old@x.org", "Old@x.org"});
  pane.list.SetSel(true, 1);
  const std::string before = Describe(pane);

  const std::string truncated = dir.File("truncated.lse");
  test::WriteBytes(truncated, Bytes("\x03\x00\x0F"
                                    "ann@example.com\x00"));
  EXPECT_EQ(LoadPane(pane, truncated).kind, ListFileError::Kind::kEndOfData);
  EXPECT_EQ(Describe(pane), before);
  EXPECT_EQ(LoadPane(pane, dir.File("missing.lse")).kind, ListFileError::Kind::kOpen);
  EXPECT_EQ(Describe(pane), before);

  const std::string good = dir.File("good.lse");
  test::WriteBytes(good, Bytes("\x02\x00\x0F"
                               "ann@example.com\x01v\x0F"
                               "Ann@example.com\x00"));
  EXPECT_TRUE(LoadPane(pane, good).Ok());
  EXPECT_EQ(Describe(pane.list), "[Ann@example.com, ann@example.com]");
  EXPECT_EQ(pane.set.Value("ann@example.com"), "v");
}

// A stop that is requested from the `after`th time it is asked on.
class StopAfter final : public StopRequest {
 public:
  struct Stopped {};
  explicit StopAfter(int after) : m_after(after), m_left(after) {}
  bool Requested() const noexcept override { return m_left.fetch_sub(1) <= 0; }
  [[noreturn]] void Throw() const override { throw Stopped{}; }
  // How often it was asked.
  int Asked() const { return m_after - m_left; }

 private:
  int m_after;
  mutable std::atomic<int> m_left;
};

// Long steps hear a stop while they run, however far they got (at their
// first checks and at their last one), and leave their operands and the
// pane they would fill as they were. The panes are a few times as long as
// the loops wait between checks.
TEST(ListOpsTest, StoppedStepsLeaveEverythingAsItWas) {
  auto many = [](const char* tag, std::size_t count, std::size_t step) {
    ListPane pane;
    std::vector<std::string> addresses;
    for (std::size_t i = 0; i < count; ++i) {
      addresses.push_back(std::to_string((i * 7919) % count * step) + tag);
      pane.set.Store(addresses.back());
    }
    // Out of display order, so that the list's sort is stopped too.
    pane.list.InsertMany(std::vector<std::string_view>(addresses.begin(), addresses.end()));
    pane.list.SetSel(true, count / 2);
    return pane;
  };
  const std::size_t n = 3 * kStopPollInterval;
  const ListPane first = many("@x.org", n, 2), second = many("@x.org", n, 3);
  std::vector<std::string> fresh;
  for (std::size_t i = 0; i < n; ++i) fresh.push_back(std::to_string(i * 5 % n) + "@y.org");
  const std::vector<std::string_view> addresses(fresh.begin(), fresh.end());
  // A merge into a list with a selection deselects the items it names:
  // every other item of `first` is selected, and every item is named, so
  // that the deselection holds the last checks.
  ListPane selected = first;
  for (std::size_t i = 0; i < n; i += 2) selected.list.SetSel(true, i);
  std::vector<std::string_view> named;
  for (std::size_t i = 0; i < n; ++i) named.push_back(first.list.Text(i));

  using Step = std::function<void(ListPane & target, const StopRequest&)>;
  const ListPane small = PaneOf({"old@x.org", "Old@x.org"});
  struct Row {
    const char* name;
    Step step;
    const ListPane* target = nullptr;  // else `small`
  };
  const Row rows[] = {
      {"union", [&](ListPane& t, const StopRequest& s) { Union(first, second, t, &s); }},
      {"difference", [&](ListPane& t, const StopRequest& s) { Difference(first, second, t, &s); }},
      {"intersection",
       [&](ListPane& t, const StopRequest& s) { Intersection(first, second, t, &s); }},
      {"split",
       [&](ListPane& t, const StopRequest& s) {
         ListPane other = PaneOf({"b@x.org"});
         Split(first, t, other, &s);
       }},
      {"delete", [&](ListPane& t, const StopRequest& s) { t = WithoutItems(first, true, &s); }},
      {"crop", [&](ListPane& t, const StopRequest& s) { t = WithoutItems(second, false, &s); }},
      {"shifted set",
       [&](ListPane& t, const StopRequest& s) { t.set = ShiftedSet(first.set, &s); }},
      {"merge",
       [&](ListPane& t, const StopRequest& s) { MergeAddresses(t.list, t.set, addresses, &s); }},
      {"merge into a selection",
       [&](ListPane& t, const StopRequest& s) { MergeAddresses(t.list, t.set, named, &s); },
       &selected},
  };
  const std::string firstBefore = Describe(first), secondBefore = Describe(second);
  for (const Row& row : rows) {
    const ListPane& start = row.target != nullptr ? *row.target : small;
    const std::string before = Describe(start);
    // A run that is never stopped counts the checks.
    const StopAfter never(1 << 30);
    ListPane scratch = start;
    row.step(scratch, never);
    const int last = never.Asked() - 1;
    for (int after : {0, 1, 3, last}) {
      SCOPED_TRACE(std::string(row.name) + " stopped after " + std::to_string(after));
      ListPane target = start;
      const StopAfter stop(after);
      EXPECT_THROW(row.step(target, stop), StopAfter::Stopped);
      EXPECT_EQ(Describe(target), before);
      EXPECT_EQ(Describe(first), firstBefore);
      EXPECT_EQ(Describe(second), secondBefore);
    }
  }
}

}  // namespace
}  // namespace zofrin

namespace zofrin {
namespace {

// A list file's entry whose key is written as a wide string, as older
// writers did.
void AppendWideEntry(std::string& out, std::string_view key, std::string_view value) {
  out += "\xFF\xFE\xFF";
  out += static_cast<char>(key.size());
  for (char c : key) out += {c, '\0'};
  AppendListString(out, value);
}

// Writing a union, difference or intersection straight from the keys of two
// list files gives the bytes of the set the operation makes of the two
// lists read into sets, bucket order and all: keys met twice, keys alike up
// to a zero byte, wide strings, values, long keys and bytes beyond ASCII
// among them.
TEST(SetListBytesTest, EqualTheSetsTheOperationsMake) {
  std::mt19937 random(7);
  Strings pool;
  const std::string domains[] = {"@x.com", "@X.com", "@example.org", std::string("@x.com\0a", 8),
                                 std::string("@x.com\0b", 8)};
  for (const char* name : {"k", "K", "kA", "ka", "\xE9t\xE9", "\xC9t\xE9", "mo.x"}) {
    for (const std::string& domain : domains) pool.push_back(name + domain);
  }
  pool.push_back(std::string(300, 'l') + "@x.org");
  pool.push_back(std::string(TextRef::kLongLength, 'L') + "@x.org");
  for (int round = 0; round < 60; ++round) {
    std::string files[2];
    // The first rounds: no bytes at all, then empty lists, then a larger
    // pool of distinct keys.
    const std::size_t most = round < 4 ? 0 : round < 8 ? 4000 : 40;
    for (std::string& file : files) {
      if (round < 2) break;
      std::string entries;
      const std::size_t count = most == 0 ? 0 : random() % (most + 1);
      for (std::size_t i = 0; i < count; ++i) {
        const std::string key = most > 100 ? "n" + std::to_string(random() % 6000) + "@x.org"
                                           : pool[random() % pool.size()];
        const std::string value = random() % 5 ? "" : "value";
        if (key.size() < 255 && random() % 6 == 0) {
          AppendWideEntry(entries, key, value);
        } else {
          AppendListString(entries, key);
          AppendListString(entries, value);
        }
      }
      AppendListCount(file, count);
      file += entries;
    }
    AddressSet sets[2];
    ListFileKeys keys[2];
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(keys[i].Read(files[i]), ListFileError::Kind::kNone);
      if (!files[i].empty()) {
        ASSERT_EQ(ReadListBytes(files[i], sets[i]), ListFileError::Kind::kNone);
      }
    }
    AddressSet united, subtracted, intersected;
    UniteSets(sets[0], sets[1], united);
    SubtractSets(sets[0], sets[1], subtracted);
    IntersectSets(sets[0], sets[1], intersected);
    EXPECT_EQ(UnionListBytes(keys[0], keys[1]), WriteListBytes(united)) << round;
    EXPECT_EQ(DifferenceListBytes(keys[0], keys[1]), WriteListBytes(subtracted)) << round;
    EXPECT_EQ(IntersectionListBytes(keys[0], keys[1]), WriteListBytes(intersected)) << round;
  }
}

// A damaged file is told as the set would tell it.
TEST(SetListBytesTest, DamagedFilesAreTold) {
  const std::string cases[] = {std::string("\x05\x00\x01", 3), std::string("\x01", 1),
                               std::string("\x01\x00\xFF\xFE\xFF\xFE\xFF", 7)};
  for (const std::string& bytes : cases) {
    AddressSet set;
    ListFileKeys keys;
    const ListFileError::Kind kind = keys.Read(bytes);
    EXPECT_NE(kind, ListFileError::Kind::kNone);
    EXPECT_EQ(kind, ReadListBytes(bytes, set));
  }
}

}  // namespace
}  // namespace zofrin
