// Operations that change a sorted list and its address set together, so
// that the list always shows exactly the keys of the set, each once. Each
// gives the result of applying the item-by-item rule to every address in
// turn, in O(n log n) or better.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "address/address_set.h"
#include "address/list_file.h"
#include "address/sorted_list.h"
#include "address/stop_request.h"

namespace zofrin {

// A list with its set, as each pane of the lists dialog holds them.
struct ListPane {
  SortedAddressList list;
  AddressSet set;
};

struct MergeResult {
  std::size_t fresh = 0;    // addresses the set did not hold before
  std::size_t present = 0;  // addresses it held (counted once each time met)
};

// The merge: for each address in order, an item equal to it byte for byte
// is taken out and the address inserted again (so it ends unselected), and
// the address is stored in the set with the empty value. Items not named
// keep their selection. The list scrolls to where the last address that was
// already present now stands. A `stop` leaves the list and the keys of the
// set as they were (a key met may have lost its value, as it would have).
MergeResult MergeAddresses(SortedAddressList& list, AddressSet& set,
                           std::span<const std::string_view> addresses,
                           const StopRequest* stop = nullptr);

// Modify: the item at `index` becomes `text`, as taking the old address
// out of list and set and then merging `text` in would make it (an item
// that already held `text` is taken out and scrolled to). Whole, or when
// memory runs out not at all.
void ModifyAddress(ListPane& pane, std::size_t index, std::string_view text);

// Delete: removes every selected item from the list and its key from the
// set. Crop: the same for every unselected item. Both answer how many went.
std::size_t DeleteSelected(SortedAddressList& list, AddressSet& set);
std::size_t CropSelected(SortedAddressList& list, AddressSet& set);

// What DeleteSelected (with `selected`) or CropSelected (without) would make
// of the pane, made aside without changing it, so that it can be put in its
// place in one step. Only what stays is built: the set from the keys that
// stay, or, when most of them stay, as a copy without the others.
ListPane WithoutItems(const ListPane& pane, bool selected, const StopRequest* stop = nullptr);

// Fills `list` with the keys of `set`, nothing selected; a `stop` leaves it
// as it was.
void RebuildList(SortedAddressList& list, const AddressSet& set, const StopRequest* stop = nullptr);

// Reads a list file's bytes into the empty `set` and makes `list` its keys
// in display order, nothing selected: both at once, each on its own core,
// where the file allows (else the list is made from the set). The bytes are
// taken over and the texts of both are kept in them, not copied. Running
// out of memory throws, with `set` and `list` in any state.
ListFileError::Kind ReadListAndKeys(std::string&& bytes, AddressSet& set, SortedAddressList& list);

// Replaces the pane's contents with the list file at `path`. On any failure
// the pane stays exactly as it was.
ListFileError LoadPane(ListPane& pane, const std::string& path);
// Removes the selected items of the pane.
std::size_t RemoveSelected(ListPane& pane);
void RemoveAll(ListPane& pane);
// Moves the whole source pane into the target, replacing what the target
// held. Nothing happens when the source is empty; answers whether anything
// moved.
bool Shift(ListPane& source, ListPane& target);
// The set Shift gives the target, made aside from the source's set without
// changing it; Shift's list is the source's list, taken over unselected.
AddressSet ShiftedSet(const AddressSet& source, const StopRequest* stop = nullptr);

// The set operations on the sets alone, giving the third set exactly as the
// panes' operations do; the desktop program also rebuilds the list.
// Union leaves `result` alone when both operands are empty.
void UniteSets(const AddressSet& first, const AddressSet& second, AddressSet& result);
void SubtractSets(const AddressSet& first, const AddressSet& second, AddressSet& result);
void IntersectSets(const AddressSet& first, const AddressSet& second, AddressSet& result);

// An allocator for large tables read at random: their memory is asked for
// in huge pages where the system has them, which spares a miss of the
// address cache on nearly every lookup.
template <class T>
struct LargeTableAllocator {
  using value_type = T;
  LargeTableAllocator() = default;
  template <class U>
  LargeTableAllocator(const LargeTableAllocator<U>&) {}
  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t) { std::free(p); }
  template <class U>
  bool operator==(const LargeTableAllocator<U>&) const {
    return true;
  }
};

void* AllocateLargeTable(std::size_t bytes);

template <class T>
T* LargeTableAllocator<T>::allocate(std::size_t n) {
  if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  return static_cast<T*>(AllocateLargeTable(n * sizeof(T)));
}

// The keys of a list file, read straight from its bytes for the set
// operations on list files: each key once (the first of keys that are the
// same, as a set keeps it), in the order it first stands in the file, with
// its bucket. Reading a list this way costs far less than storing it in a
// set: no chains, values or texts of its own, and one pass over the bytes.
class ListFileKeys {
 public:
  // Where a key's text lies, its hash, its bucket and whether it has a zero
  // byte, in 16 bytes.
  struct Key {
    std::uint64_t place;
    std::uint32_t length;
    std::uint32_t hash;
  };

  // Reads the keys of the list file `bytes` (no bytes at all are an empty
  // list), which must stay put while this object is used. Running out of
  // memory throws and leaves the object to be thrown away.
  ListFileError::Kind Read(std::string_view bytes);

  std::size_t Count() const { return m_keys.size(); }
  const Key& KeyAt(std::size_t i) const { return m_keys[i]; }
  std::string_view Text(const Key& key) const;
  static unsigned BucketOf(const Key& key);
  // Whether the set of these keys holds `key` of `other` (which has the same
  // hash, being worked out by the same function).
  bool Holds(const ListFileKeys& other, const Key& key) const;
  // Starts loading the index slot where `key` is looked up.
  void Prefetch(const Key& key) const {
    if (!m_index.empty()) __builtin_prefetch(&m_index[key.hash & m_indexMask]);
  }

 private:
  std::string_view IdentityOf(const Key& key) const;
  // The slot holding the key with `identity` and `hash`, or the empty slot
  // where it would go.
  std::size_t FindSlot(std::string_view identity, std::uint32_t hash) const;

  std::string_view m_bytes;
  std::string m_converted;  // keys that were wide strings, as code-page text
  std::vector<Key> m_keys;
  // Open addressing, at most 11/16 full: a key's hash in the upper half, its
  // index + 1 in the lower; 0 is empty.
  std::vector<std::uint64_t, LargeTableAllocator<std::uint64_t>> m_index;
  std::size_t m_indexMask = 0;
};

// The list-file bytes of the set UniteSets, SubtractSets or IntersectSets
// makes of two lists read into sets (from an empty result), written
// straight from the keys of the two files.
std::string UnionListBytes(const ListFileKeys& first, const ListFileKeys& second);
std::string DifferenceListBytes(const ListFileKeys& first, const ListFileKeys& second);
std::string IntersectionListBytes(const ListFileKeys& first, const ListFileKeys& second);

// "+", "-" and "*": List 3 from List 1 and List 2. A `stop` leaves all
// three as they were.
void Union(const ListPane& first, const ListPane& second, ListPane& result,
           const StopRequest* stop = nullptr);
void Difference(const ListPane& first, const ListPane& second, ListPane& result,
                const StopRequest* stop = nullptr);
void Intersection(const ListPane& first, const ListPane& second, ListPane& result,
                  const StopRequest* stop = nullptr);

enum class SplitResult { kDone, kEmpty, kNeedOneSelected };
// "/": the items above the one selected item of `source` go to `above`, it
// and those below it to `below`. An empty source or a selection of other
// than one item changes nothing, and so does a `stop`.
SplitResult Split(const ListPane& source, ListPane& above, ListPane& below,
                  const StopRequest* stop = nullptr);

}  // namespace zofrin
