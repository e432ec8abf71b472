#include "address/list_ops.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <vector>

#include "address/checks.h"
#include "address/display_sort.h"
#include "address/run_both.h"

namespace zofrin {

namespace {

// Calls deselect(index) for every item of `list` whose text equals one of
// `texts` byte for byte, by sorting the texts into display order and
// walking the list beside them. A `stop` throws.
template <class Deselect>
void DeselectByWalk(const SortedAddressList& list, std::span<const std::string_view> texts,
                    Deselect&& deselect, StopPoll& poll, const StopRequest* stop) {
  // The texts are sorted as items whose places count from the lowest of
  // them, when every place and length fits an item's word; else one by one.
  const char* low = nullptr;
  const char* high = nullptr;
  bool fits = true;
  for (std::string_view text : texts) {
    if (text.size() >= TextRef::kLongLength) fits = false;
    if (low == nullptr || std::less<const char*>()(text.data(), low)) low = text.data();
    if (high == nullptr || std::less<const char*>()(high, text.data() + text.size())) {
      high = text.data() + text.size();
    }
  }
  fits = fits && low != nullptr && static_cast<std::uint64_t>(high - low) <= TextRef::kMaxPlace;
  std::vector<std::string_view> sorted;
  // Addresses taken from a list come in display order already.
  bool inOrder = true;
  for (std::size_t j = 1; j < texts.size() && inOrder; ++j) {
    poll.Tick();
    inOrder = CompareDisplay(texts[j - 1], texts[j]) <= 0;
  }
  if (inOrder) {
    sorted.assign(texts.begin(), texts.end());
  } else if (fits) {
    std::vector<sorted_detail::Item> items;
    items.reserve(texts.size());
    for (std::string_view text : texts) {
      items.push_back(
          {FoldedKey(text), TextRef::At(0, text.empty() ? 0 : text.data() - low, text.size())});
    }
    TextBase base;
    base.base[0] = low;
    SortDisplayOrder(items, base, 0, stop);
    if (stop != nullptr) stop->Check();
    sorted.reserve(items.size());
    for (const sorted_detail::Item& item : items) sorted.push_back(base.View(item.text));
  } else {
    // Most comparisons end on the folded prefixes, without the texts.
    std::vector<std::pair<std::uint64_t, std::string_view>> keyed;
    keyed.reserve(texts.size());
    for (std::string_view text : texts) keyed.emplace_back(FoldedKey(text), text);
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
      poll.Tick();
      if (a.first != b.first) return a.first < b.first;
      return CompareDisplay(a.second, b.second) < 0;
    });
    sorted.reserve(keyed.size());
    for (const auto& entry : keyed) sorted.push_back(entry.second);
  }
  std::size_t i = 0;
  for (std::size_t j = 0; i < list.Count() && j < sorted.size();) {
    poll.Tick();
    // The texts lie anywhere in memory: each is loaded a few steps ahead.
    constexpr std::size_t kAhead = 8;
    if (i + kAhead < list.Count()) __builtin_prefetch(list.Text(i + kAhead).data());
    if (j + kAhead < sorted.size()) __builtin_prefetch(sorted[j + kAhead].data());
    const int order = CompareDisplay(list.Text(i), sorted[j]);
    if (order < 0) {
      ++i;
    } else {
      // An item's text is met once; a text given twice is passed over.
      if (order == 0) deselect(i);
      ++j;
    }
  }
}

}  // namespace

MergeResult MergeAddresses(SortedAddressList& list, AddressSet& set,
                           std::span<const std::string_view> addresses, const StopRequest* stop) {
  MergeResult result;
  // Room for every address up front: once the set has changed, only the
  // list's insertion can still fail, and then the new keys are taken out
  // of the set again, so list and set end as they were.
  std::vector<std::string_view> fresh;
  fresh.reserve(addresses.size());
  // The addresses already present are kept only where items may have to be
  // deselected; else their count and the last one do.
  const bool deselect = list.SelectedCount() > 0;
  std::vector<std::string_view> present;
  if (deselect) present.reserve(addresses.size());
  std::string_view lastPresent;
  // The items this call deselected, to be selected again should it stop or
  // fail before the list has changed otherwise.
  std::vector<bool> deselected;
  try {
    StopPoll poll(stop);
    auto merge = [&](const AddressSet::Probe& probe) {
      poll.Tick();
      if (set.StoreProbed(probe, {})) {
        fresh.push_back(probe.key);
      } else {
        ++result.present;
        lastPresent = probe.key;
        if (deselect) present.push_back(probe.key);
      }
    };
    ForEachProbed(
        [&](auto&& visit) {
          for (std::string_view address : addresses) visit(address);
        },
        merge, set);
    // Taking an item out and inserting it again leaves it where it was,
    // unselected. The items are deselected before the new ones go in, while
    // their indexes still name the items of the list as it was. An address
    // first met earlier in this call has no old item.
    if (!present.empty()) deselected.resize(list.Count());
    auto deselect = [&](std::size_t index) {
      if (list.IsSelected(index)) {
        list.SetSel(false, index);
        deselected[index] = true;
      }
    };
    if (present.size() * 16 >= list.Count()) {
      // Many addresses: one walk down the list beside them in display order
      // costs less than a search for each.
      DeselectByWalk(list, present, deselect, poll, stop);
    } else {
      for (std::string_view address : present) {
        if (list.SelectedCount() == 0) break;
        poll.Tick();
        const std::size_t index = list.FindByteExact(address);
        if (index != SortedAddressList::npos) deselect(index);
      }
    }
    list.InsertMany(fresh, stop);
  } catch (...) {
    for (std::size_t i = 0; i < deselected.size(); ++i) {
      if (deselected[i]) list.SetSel(true, i);
    }
    for (std::string_view address : fresh) set.Remove(address);
    throw;
  }
  result.fresh = fresh.size();
  if (result.present > 0) {
    const std::size_t index = list.FindByteExact(lastPresent);
    if (index != SortedAddressList::npos) list.ScrollTo(index);
  }
  return result;
}

void ModifyAddress(ListPane& pane, std::size_t index, std::string_view text) {
  SortedAddressList& list = pane.list;
  AddressSet& set = pane.set;
  const std::string old(list.Text(index));
  const bool same = AddressSet::ProbeOf(old).identity == AddressSet::ProbeOf(text).identity;
  const bool held = !same && set.Contains(text);
  // What can fail comes first: the new key, then the new item.
  const bool fresh = !same && !held;
  if (fresh) set.Store(text, {});
  std::size_t inserted;
  try {
    inserted = list.Insert(text);
  } catch (...) {
    if (fresh) set.Remove(text);
    throw;
  }
  // Nothing below fails. The new item stands after any equal one.
  const std::size_t oldIndex = inserted <= index ? index + 1 : index;
  list.Delete(oldIndex);
  if (oldIndex < inserted) --inserted;
  if (same) {
    // The key stays; its value, as any stored again, becomes empty.
    set.Store(text, {});
    return;
  }
  set.Remove(old);
  if (held) {
    set.Store(text, {});
    list.Delete(inserted - 1);
    list.ScrollTo(inserted - 1);
  }
}

namespace {

// Removes the selected (or unselected) items and their keys; each key's
// index slot is prefetched a few keys before it is removed.
std::size_t DeleteWhere(SortedAddressList& list, AddressSet& set, bool selected) {
  auto remove = [&](const AddressSet::Probe& probe) { set.RemoveProbed(probe); };
  ProbeWalk walk(remove);
  // The walk ends before the list lets go of the removed texts.
  return list.DeleteWhere(
      selected, [&](std::string_view text) { walk.Visit(text, set); }, [&] { walk.Finish(); });
}

}  // namespace

std::size_t DeleteSelected(SortedAddressList& list, AddressSet& set) {
  return DeleteWhere(list, set, true);
}

std::size_t CropSelected(SortedAddressList& list, AddressSet& set) {
  return DeleteWhere(list, set, false);
}

ListPane WithoutItems(const ListPane& pane, bool selected, const StopRequest* stop) {
  const SortedAddressList& list = pane.list;
  const std::size_t gone = selected ? list.SelectedCount() : list.Count() - list.SelectedCount();
  const std::size_t kept = list.Count() - gone;
  auto goes = [&](std::size_t i) { return list.IsSelected(i) == selected; };
  ListPane result;
  auto makeSet = [&] {
    StopPoll poll(stop);
    if (kept >= gone) {
      // A copy without the keys that go.
      result.set = pane.set;
      auto remove = [&](const AddressSet::Probe& probe) { result.set.RemoveProbed(probe); };
      ForEachProbed(
          [&](auto&& visit) {
            for (std::size_t i = 0; i < list.Count(); ++i) {
              poll.Tick();
              if (goes(i)) visit(list.Text(i));
            }
          },
          remove, result.set);
      return;
    }
    // Few stay: the keys that stay are found in a set of their own and then
    // stored into a new set chain by chain, last first, which keeps their
    // order and their values.
    if (kept == 0) return;
    AddressSet stays;
    stays.ShareWith(list.Texts());
    stays.Reserve(kept, 0);
    auto store = [&](const AddressSet::Probe& probe) { stays.StoreProbed(probe); };
    ForEachProbed(
        [&](auto&& visit) {
          for (std::size_t i = 0; i < list.Count(); ++i) {
            poll.Tick();
            if (!goes(i)) visit(list.Text(i));
          }
        },
        store, stays);
    AddressSet made;
    made.ShareWith(pane.set.Texts());
    made.Reserve(kept, 0);
    std::vector<std::pair<std::string_view, std::string_view>> chain;
    for (unsigned bucket = 0; bucket < AddressSet::kBuckets; ++bucket) {
      chain.clear();
      pane.set.ForEachInBucket(bucket, [&](std::string_view key, std::string_view value) {
        poll.Tick();
        if (stays.Contains(key)) chain.emplace_back(key, value);
      });
      for (auto entry = chain.rbegin(); entry != chain.rend(); ++entry) {
        made.Store(entry->first, entry->second);
      }
    }
    // Shared bytes that now hold only a few of the keys are let go.
    made.CompactTextIfWasteful();
    result.set = std::move(made);
  };
  RunBoth(makeSet, [&] { result.list.TakeKeptOf(list, selected, stop); });
  return result;
}

void RebuildList(SortedAddressList& list, const AddressSet& set, const StopRequest* stop) {
  std::vector<std::string_view> keys;
  keys.reserve(set.Count());
  StopPoll poll(stop);
  set.ForEach([&](std::string_view key, std::string_view) {
    poll.Tick();
    keys.push_back(key);
  });
  SortedAddressList rebuilt;
  rebuilt.ShareWith(set.Texts());
  rebuilt.InsertMany(keys, stop);
  list.TakeItems(std::move(rebuilt));
}

namespace {

enum class Walk { kUnion, kDifference, kIntersection };

// The list of the union, difference or intersection of two lists, in
// display order, made by walking both lists side by side: in display order
// equal texts meet, so no set is asked. Its texts stay where the two lists
// share theirs. That holds while no text has a zero byte (keys are the same
// up to their first zero byte, which display order does not know): then
// ListByWalk answers false and does nothing.
bool ListByWalk(const SortedAddressList& a, const SortedAddressList& b, Walk walk,
                SortedAddressList& out, const StopRequest* stop) {
  if (a.MayHoldZeroBytes() || b.MayHoldZeroBytes()) return false;
  SortedAddressList made;
  made.ShareWith(a.Texts());
  made.ShareWith(b.Texts());
  made.Reserve(walk == Walk::kUnion        ? a.Count() + b.Count()
               : walk == Walk::kDifference ? a.Count()
                                           : std::min(a.Count(), b.Count()));
  std::size_t i = 0, j = 0;
  StopPoll poll(stop);
  while (i < a.Count() && j < b.Count()) {
    poll.Tick();
    const int order = SortedAddressList::CompareItems(a, i, b, j);
    if (order < 0) {
      if (walk != Walk::kIntersection) made.AppendItemOf(a, i);
      ++i;
    } else if (order > 0) {
      if (walk == Walk::kUnion) made.AppendItemOf(b, j);
      ++j;
    } else {
      if (walk != Walk::kDifference) made.AppendItemOf(a, i);
      ++i;
      ++j;
    }
  }
  if (walk != Walk::kIntersection) {
    for (; i < a.Count(); ++i) {
      poll.Tick();
      made.AppendItemOf(a, i);
    }
  }
  if (walk == Walk::kUnion) {
    for (; j < b.Count(); ++j) {
      poll.Tick();
      made.AppendItemOf(b, j);
    }
  }
  out.TakeItems(std::move(made));
  return true;
}

// Puts a pane made aside in the place of `pane`; cannot fail.
void Replace(ListPane& pane, ListPane&& with) noexcept {
  pane.list.TakeItems(std::move(with.list));
  pane.set = std::move(with.set);
}

// The list of the keys in a list file's bytes, made without a set, so that
// it can be made while the set is; its texts stay in the bytes. Answers
// false, leaving `list` as it was, where only the set can say what the keys
// are: a key that was a wide string or holds a zero byte, or a key that
// occurs twice.
bool ListOfKeys(const SharedBytes& bytes, SortedAddressList& list) {
  const std::string_view view = *bytes;
  SortedBatch batch;
  batch.ShareBytes(bytes);
  batch.Reserve(AnnouncedCount(view, 2), 0);
  bool plain = true;
  const ListFileError::Kind kind =
      ParseListBytes(view, [&](std::string_view key, std::string_view) {
        if (!plain) return;
        if (!LiesIn(view, key)) {
          plain = false;
          return;
        }
        batch.Add(key);
      });
  if (kind != ListFileError::Kind::kNone || !plain) return false;
  batch.Sort();
  SortedAddressList made;
  made.InsertBatch(batch);
  // The store noted any zero byte as the keys were placed.
  if (made.MayHoldZeroBytes()) return false;
  // Equal keys stand together once sorted.
  for (std::size_t i = 1; i < made.Count(); ++i) {
    if (made.Text(i) == made.Text(i - 1)) return false;
  }
  list.TakeItems(std::move(made));
  return true;
}

}  // namespace

ListFileError::Kind ReadListAndKeys(std::string&& bytes, AddressSet& set, SortedAddressList& list) {
  const SharedBytes shared = std::make_shared<const std::string>(std::move(bytes));
  ListFileError::Kind kind = ListFileError::Kind::kNone;
  bool listMade = false;
  RunBoth([&] { kind = ReadListBytes(shared, set); }, [&] { listMade = ListOfKeys(shared, list); });
  if (kind == ListFileError::Kind::kNone && !listMade) RebuildList(list, set);
  return kind;
}

ListFileError LoadPane(ListPane& pane, const std::string& path) {
  ListPane loaded;
  const ListFileError error = ReadListFileBytes(path, [&](std::string& bytes) {
    return ReadListAndKeys(std::move(bytes), loaded.set, loaded.list);
  });
  if (error.Ok()) Replace(pane, std::move(loaded));
  return error;
}

std::size_t RemoveSelected(ListPane& pane) { return DeleteSelected(pane.list, pane.set); }

void RemoveAll(ListPane& pane) {
  pane.list.Reset();
  pane.set.Clear();
}

bool Shift(ListPane& source, ListPane& target) {
  if (source.list.Empty()) return false;
  // Storing the source's keys one by one into an empty set reverses its
  // chains, and inserting them into an empty list gives the source's list
  // unselected: the source's own set and list are taken over, and nothing
  // can fail.
  ListPane moved;
  std::swap(moved.set, source.set);
  moved.set.RestoreInEnumerationOrder();
  moved.list.TakeItems(std::move(source.list));
  moved.list.SetSelRange(false, 0, moved.list.Count() - 1);
  Replace(target, std::move(moved));
  RemoveAll(source);
  return true;
}

AddressSet ShiftedSet(const AddressSet& source, const StopRequest* stop) {
  AddressSet made = source;
  if (stop != nullptr) {
    stop->Check();
    made.RestoreInEnumerationOrder(*stop);
  } else {
    made.RestoreInEnumerationOrder();
  }
  return made;
}

namespace {

// The keys of one bucket of `from`, front to back, that `other` holds (with
// `held`) or lacks (without).
std::vector<std::string_view> FilterBucket(const AddressSet& from, unsigned bucket,
                                           const AddressSet& other, bool held, StopPoll& poll) {
  std::vector<std::string_view> kept;
  auto check = [&](const AddressSet::Probe& probe) {
    poll.Tick();
    if (other.ContainsProbed(probe) == held) kept.push_back(probe.key);
  };
  ForEachProbed(
      [&](auto&& visit) {
        from.ForEachInBucket(bucket, [&](std::string_view key, std::string_view) { visit(key); });
      },
      check, other);
  return kept;
}

using BucketKeys = std::vector<std::string_view>[AddressSet::kBuckets];

// FilterBucket for every bucket, the buckets shared out between two cores.
void FilterBuckets(const AddressSet& from, const AddressSet& other, bool held, BucketKeys& kept,
                   const StopRequest* stop) {
  auto filter = [&](unsigned first, unsigned last) {
    StopPoll poll(stop);
    for (unsigned bucket = first; bucket < last; ++bucket) {
      kept[bucket] = FilterBucket(from, bucket, other, held, poll);
    }
  };
  RunBoth([&] { filter(0, AddressSet::kBuckets / 2); },
          [&] { filter(AddressSet::kBuckets / 2, AddressSet::kBuckets); });
}

// Each set operation, once: the set it makes is `base` (a copy of the first
// set, for the union; else an empty set) with the keys of `from` that
// `other` lacks (or, with `held`, holds) stored into it in the enumeration
// order of `from`. Storing a key puts it at the front of its chain, so each
// chain of the result holds the stored keys in reverse, before the chain of
// `base` as it stood in the copy (reversed too: a copy is made as storing
// the keys one by one would make it).
struct SetOperation {
  const AddressSet* base = nullptr;
  const AddressSet* from = nullptr;
  const AddressSet* other = nullptr;
  bool held = false;
  const StopRequest* stop = nullptr;

  SetOperation(Walk walk, const AddressSet& first, const AddressSet& second,
               const StopRequest* stopRequest = nullptr)
      : stop(stopRequest) {
    // No default: the compiler names a kind of operation left out here.
    switch (walk) {
      case Walk::kUnion: base = &first, from = &second, other = &first; return;
      case Walk::kDifference: from = &first, other = &second; return;
      case Walk::kIntersection: from = &second, other = &first, held = true; return;
    }
    ZOFRIN_ASSERT(false);
  }

  // The keys stored into `base`, bucket by bucket; the buckets are shared
  // out between two cores.
  void Added(BucketKeys& added, std::size_t& count, std::size_t& bytes) const {
    if (!held || !other->Empty()) FilterBuckets(*from, *other, held, added, stop);
    count = bytes = 0;
    for (const auto& keys : added) {
      count += keys.size();
      for (std::string_view key : keys) bytes += key.size();
    }
  }

  // The set itself.
  void MakeSet(AddressSet& result) const {
    AddressSet made;
    StopPoll poll(stop);
    auto store = [&](const AddressSet::Probe& probe) {
      poll.Tick();
      made.StoreProbed(probe, {});
    };
    if (base) {
      // Storing a key the copy holds keeps its place, so every key of
      // `from` can simply be stored, in one pass, without asking first.
      made = *base;
      poll.Check();
      made.ShareWith(from->Texts());
      if (stop != nullptr) {
        made.RestoreInEnumerationOrder(*stop);
      } else {
        made.RestoreInEnumerationOrder();
      }
      // Only keys the operand keeps in bytes of its own are copied.
      made.Reserve(made.Count() + from->Count(), from->Texts().OwnSize());
      ForEachProbed(
          [&](auto&& visit) {
            from->ForEach([&](std::string_view key, std::string_view) { visit(key); });
          },
          store, made);
    } else {
      BucketKeys added;
      std::size_t count, bytes;
      Added(added, count, bytes);
      made.ShareWith(from->Texts());
      made.Reserve(count, from->Texts().OwnSize());
      ForEachProbed(
          [&](auto&& visit) {
            for (const auto& keys : added) {
              for (std::string_view key : keys) visit(key);
            }
          },
          store, made);
    }
    result = std::move(made);
  }
};

}  // namespace

void UniteSets(const AddressSet& first, const AddressSet& second, AddressSet& result) {
  if (first.Empty() && second.Empty()) return;
  SetOperation(Walk::kUnion, first, second).MakeSet(result);
}

void SubtractSets(const AddressSet& first, const AddressSet& second, AddressSet& result) {
  SetOperation(Walk::kDifference, first, second).MakeSet(result);
}

void IntersectSets(const AddressSet& first, const AddressSet& second, AddressSet& result) {
  SetOperation(Walk::kIntersection, first, second).MakeSet(result);
}

namespace {

// A key's place: its offset (low 47 bits) in the file's bytes or, when it
// was converted from a wide string, in the converted texts; then whether it
// was, whether it holds a zero byte, and its bucket.
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << 47) - 1;
constexpr std::uint64_t kConverted = std::uint64_t{1} << 47;
constexpr std::uint64_t kZeroByte = std::uint64_t{1} << 48;
constexpr unsigned kBucketShift = 49;

const std::uint64_t kKeySeed = [] {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}();

bool HasZeroByte(std::uint64_t word) {
  return ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0;
}

// The hash of a key's identity (its bytes up to the first zero byte), the
// identity's length, and its bucket as AddressSet::BucketOf works it out
// (h = h * 33 + signed byte), eight bytes at a time where there is no zero
// byte among them.
struct KeyCode {
  std::uint32_t hash;
  std::uint32_t bucket;
  std::size_t identity;
};

KeyCode CodeOf(std::string_view key) {
  const char* p = key.data();
  const std::size_t n = key.size();
  std::uint64_t h = kKeySeed;
  std::uint32_t b = 0;
  // 33 to the powers 8 down to 1, modulo 2^32.
  constexpr std::uint32_t k33[9] = {1u,        33u,         1089u,       35937u,     1185921u,
                                    39135393u, 1291467969u, 3963737313u, 1954312449u};
  auto sx = [](char c) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
  };
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (HasZeroByte(word)) break;
    h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    b = b * k33[8] + sx(p[i]) * k33[7] + sx(p[i + 1]) * k33[6] + sx(p[i + 2]) * k33[5] +
        sx(p[i + 3]) * k33[4] + sx(p[i + 4]) * k33[3] + sx(p[i + 5]) * k33[2] +
        sx(p[i + 6]) * k33[1] + sx(p[i + 7]);
  }
  const std::size_t start = i;
  for (; i < n && p[i] != 0; ++i) b = b * 33 + sx(p[i]);
  // At most seven bytes are left before the end or the zero byte.
  std::uint64_t tail = 0;
  std::memcpy(&tail, p + start, i - start);
  h = (h ^ tail ^ (static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull)) * 0x94D049BB133111EBull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return {static_cast<std::uint32_t>(h), b % AddressSet::kBuckets, i};
}

}  // namespace

void* AllocateLargeTable(std::size_t bytes) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  void* p = nullptr;
  if (bytes >= kHugePage) {
    p = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
#ifdef MADV_HUGEPAGE
    if (p != nullptr) ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
  } else {
    p = std::malloc(bytes);
  }
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

std::string_view ListFileKeys::Text(const Key& key) const {
  const std::uint64_t offset = key.place & kOffsetMask;
  const std::string_view from = (key.place & kConverted) ? std::string_view(m_converted) : m_bytes;
  return from.substr(offset, key.length);
}

unsigned ListFileKeys::BucketOf(const Key& key) {
  return static_cast<unsigned>(key.place >> kBucketShift);
}

std::string_view ListFileKeys::IdentityOf(const Key& key) const {
  const std::string_view text = Text(key);
  if (!(key.place & kZeroByte)) return text;
  return text.substr(0, text.find('\0'));
}

std::size_t ListFileKeys::FindSlot(std::string_view identity, std::uint32_t hash) const {
  std::size_t i = hash & m_indexMask;
  for (;;) {
    const std::uint64_t slot = m_index[i];
    if (slot == 0) return i;
    if (static_cast<std::uint32_t>(slot >> 32) == hash &&
        IdentityOf(m_keys[static_cast<std::uint32_t>(slot) - 1]) == identity) {
      return i;
    }
    i = (i + 1) & m_indexMask;
  }
}

bool ListFileKeys::Holds(const ListFileKeys& other, const Key& key) const {
  if (m_keys.empty()) return false;
  return m_index[FindSlot(other.IdentityOf(key), key.hash)] != 0;
}

ListFileError::Kind ListFileKeys::Read(std::string_view bytes) {
  m_bytes = bytes;
  if (bytes.empty()) return ListFileError::Kind::kNone;
  // A file whose count holds can hold no more keys than it announces.
  const std::size_t announced = AnnouncedCount(bytes, 2);
  std::size_t slots = 64;
  while (slots / 16 * 11 < announced) slots *= 2;
  m_index.assign(slots, 0);
  m_indexMask = slots - 1;
  m_keys.reserve(announced);
  // Each key waits a few keys while its index slot is loaded.
  auto store = [&](const Key& key) {
    const std::size_t slot = FindSlot(IdentityOf(key), key.hash);
    if (m_index[slot] != 0) return;
    m_index[slot] = (std::uint64_t{key.hash} << 32) | (m_keys.size() + 1);
    m_keys.push_back(key);
  };
  LookAhead<Key, 16> ahead;
  const ListFileError::Kind kind =
      ParseListBytes(bytes, [&](std::string_view text, std::string_view) {
        std::uint64_t place;
        if (LiesIn(bytes, text)) {
          place = text.empty() ? 0 : static_cast<std::uint64_t>(text.data() - bytes.data());
        } else {
          place = kConverted | m_converted.size();
          m_converted.append(text);
        }
        const KeyCode code = CodeOf(text);
        if (code.identity < text.size()) place |= kZeroByte;
        place |= std::uint64_t{code.bucket} << kBucketShift;
        const Key key{place, static_cast<std::uint32_t>(text.size()), code.hash};
        Prefetch(key);
        ahead.Push(key, store);
      });
  ahead.Drain(store);
  return kind;
}

namespace {

// The bytes an entry of `key` with an empty value takes in a list file.
std::size_t EntrySize(std::size_t length) { return ListStringSize(length) + ListStringSize(0); }

// Writes the entry of `text` with an empty value at `out`; answers its end.
char* PutEntry(char* out, std::string_view text) {
  return PutListString(PutListString(out, text), {});
}

// The result of a set operation on two lists' keys: the keys of `from` that
// `other` holds (with `held`) or lacks, then, for the union, every key of
// `base`, bucket by bucket. Storing a key puts it at the front of its
// chain, and a set read from a file holds each chain in reverse file order,
// so the set the operation makes enumerates each bucket in that order, in
// the order the keys first stand in their files.
std::string OperationBytes(const ListFileKeys& from, const ListFileKeys& other, bool held,
                           const ListFileKeys* base) {
  constexpr unsigned kBuckets = AddressSet::kBuckets;
  // Four runs of keys, each half of `from` and each half of `base`; each
  // core takes one half of both.
  struct Run {
    const ListFileKeys* keys = nullptr;
    std::size_t begin = 0, end = 0;
    bool filtered = false;
    std::size_t bytes[kBuckets] = {};
    std::size_t count = 0;
    char* at[kBuckets] = {};
  };
  Run runs[4];
  const std::size_t fromHalf = from.Count() / 2;
  runs[0] = {&from, 0, fromHalf, true};
  runs[1] = {&from, fromHalf, from.Count(), true};
  if (base != nullptr) {
    const std::size_t baseHalf = base->Count() / 2;
    runs[2] = {base, 0, baseHalf, false};
    runs[3] = {base, baseHalf, base->Count(), false};
  }
  std::vector<char> kept(from.Count());
  auto count = [&](Run& run) {
    if (run.keys == nullptr) return;
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = run.begin; i < run.end; ++i) {
      const ListFileKeys::Key& key = run.keys->KeyAt(i);
      if (run.filtered) {
        if (i + kAhead < run.end) other.Prefetch(run.keys->KeyAt(i + kAhead));
        if (other.Holds(*run.keys, key) != held) continue;
        kept[i] = 1;
      }
      run.bytes[ListFileKeys::BucketOf(key)] += EntrySize(key.length);
      ++run.count;
    }
  };
  RunBoth([&] { count(runs[1]), count(runs[3]); }, [&] { count(runs[0]), count(runs[2]); });
  std::size_t total = 0;
  std::size_t size = 0;
  for (const Run& run : runs) {
    total += run.count;
    for (std::size_t bytes : run.bytes) size += bytes;
  }
  // A set holds at most 0xFFFFFFFE keys.
  if (total > 0xFFFFFFFEu) throw std::bad_alloc();
  std::string header;
  AppendListCount(header, total);
  std::string out(header.size() + size, '\0');
  std::memcpy(out.data(), header.data(), header.size());
  char* at = out.data() + header.size();
  for (unsigned bucket = 0; bucket < kBuckets; ++bucket) {
    for (Run& run : runs) {
      run.at[bucket] = at;
      at += run.bytes[bucket];
    }
  }
  auto write = [&](Run& run) {
    if (run.keys == nullptr) return;
    for (std::size_t i = run.begin; i < run.end; ++i) {
      if (run.filtered && !kept[i]) continue;
      const ListFileKeys::Key& key = run.keys->KeyAt(i);
      char*& to = run.at[ListFileKeys::BucketOf(key)];
      to = PutEntry(to, run.keys->Text(key));
    }
  };
  RunBoth([&] { write(runs[1]), write(runs[3]); }, [&] { write(runs[0]), write(runs[2]); });
  return out;
}

}  // namespace

std::string UnionListBytes(const ListFileKeys& first, const ListFileKeys& second) {
  return OperationBytes(second, first, false, &first);
}

std::string DifferenceListBytes(const ListFileKeys& first, const ListFileKeys& second) {
  return OperationBytes(first, second, false, nullptr);
}

std::string IntersectionListBytes(const ListFileKeys& first, const ListFileKeys& second) {
  return OperationBytes(second, first, true, nullptr);
}

namespace {

// The result of "+", "-" or "*": the set made by `makeSet` on one core
// while the other walks the two lists for the result's list. Where the walk
// cannot be trusted, the list is made from the set once it is there.
void Combine(const ListPane& first, const ListPane& second, Walk walk, ListPane& result,
             const StopRequest* stop) {
  if (walk == Walk::kUnion && first.list.Empty() && second.list.Empty()) return;
  ListPane combined;
  bool walked = false;
  RunBoth([&] { SetOperation(walk, first.set, second.set, stop).MakeSet(combined.set); },
          [&] { walked = ListByWalk(first.list, second.list, walk, combined.list, stop); });
  if (!walked) RebuildList(combined.list, combined.set, stop);
  Replace(result, std::move(combined));
}

}  // namespace

void Union(const ListPane& first, const ListPane& second, ListPane& result,
           const StopRequest* stop) {
  Combine(first, second, Walk::kUnion, result, stop);
}

void Difference(const ListPane& first, const ListPane& second, ListPane& result,
                const StopRequest* stop) {
  Combine(first, second, Walk::kDifference, result, stop);
}

void Intersection(const ListPane& first, const ListPane& second, ListPane& result,
                  const StopRequest* stop) {
  Combine(first, second, Walk::kIntersection, result, stop);
}

SplitResult Split(const ListPane& source, ListPane& above, ListPane& below,
                  const StopRequest* stop) {
  if (source.list.Empty()) return SplitResult::kEmpty;
  if (source.list.SelectedCount() != 1) return SplitResult::kNeedOneSelected;
  const std::size_t k = source.list.CurrentItem();
  // Both halves are made aside and replace the old panes only when whole.
  ListPane top, bottom;
  for (ListPane* half : {&top, &bottom}) {
    half->set.ShareWith(source.list.Texts());
    half->list.ShareWith(source.list.Texts());
  }
  // The sets on one core, the lists, which take the source's order as it
  // is, on the other.
  RunBoth(
      [&] {
        top.set.Reserve(k, 0);
        bottom.set.Reserve(source.list.Count() - k, 0);
        std::size_t i = 0;
        StopPoll poll(stop);
        source.list.ForEachText([&](std::string_view text) {
          poll.Tick();
          (i++ < k ? top : bottom).set.Store(text, {});
        });
      },
      [&] {
        top.list.Reserve(k);
        bottom.list.Reserve(source.list.Count() - k);
        StopPoll poll(stop);
        for (std::size_t i = 0; i < source.list.Count(); ++i) {
          poll.Tick();
          (i < k ? top : bottom).list.AppendItemOf(source.list, i);
        }
      });
  Replace(above, std::move(top));
  Replace(below, std::move(bottom));
  return SplitResult::kDone;
}

}  // namespace zofrin
