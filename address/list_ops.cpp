#include "address/list_ops.h"

#include <algorithm>
#include <vector>

#include "address/checks.h"
#include "address/run_both.h"

namespace zofrin {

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
    for (std::string_view address : present) {
      if (list.SelectedCount() == 0) break;
      poll.Tick();
      const std::size_t index = list.FindByteExact(address);
      if (index != SortedAddressList::npos && list.IsSelected(index)) {
        list.SetSel(false, index);
        deselected[index] = true;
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

// Appends `keys` in reverse, each with an empty value.
void AppendReversed(std::string& out, const std::vector<std::string_view>& keys) {
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    AppendListString(out, *key);
    AppendListString(out, {});
  }
}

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

  // The list-file bytes of that set, written without making it.
  std::string ListBytes() const {
    BucketKeys added;
    std::size_t addedCount, addedBytes;
    Added(added, addedCount, addedBytes);
    const std::size_t count = (base ? base->Count() : 0) + addedCount;
    std::string out;
    out.reserve(ListBytesBound(count, addedBytes + (base ? base->TextBytes() : 0)));
    AppendListCount(out, count);
    std::vector<std::string_view> chain;
    for (unsigned bucket = 0; bucket < AddressSet::kBuckets; ++bucket) {
      AppendReversed(out, added[bucket]);
      if (!base) continue;
      chain.clear();
      base->ForEachInBucket(bucket,
                            [&](std::string_view key, std::string_view) { chain.push_back(key); });
      AppendReversed(out, chain);
    }
    return out;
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

std::string UnionListBytes(const AddressSet& first, const AddressSet& second) {
  return SetOperation(Walk::kUnion, first, second).ListBytes();
}

std::string DifferenceListBytes(const AddressSet& first, const AddressSet& second) {
  return SetOperation(Walk::kDifference, first, second).ListBytes();
}

std::string IntersectionListBytes(const AddressSet& first, const AddressSet& second) {
  return SetOperation(Walk::kIntersection, first, second).ListBytes();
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
