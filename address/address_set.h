// The address set: a map from key text to value text whose enumeration order
// is fixed by 17 buckets. A key's bucket comes from h = h * 33 + (signed
// byte) over its bytes up to the first zero byte, modulo 17; a new key goes
// to the front of its bucket's chain, a stored-again key keeps its place.
// The chains only fix the order: a hash index beside them makes Store,
// Contains and Remove O(1) expected, whatever the number of keys.
//
// Keys are the same when their bytes are equal up to the first zero byte;
// the stored key keeps the bytes it was first stored with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "address/stop_request.h"
#include "address/text_store.h"

namespace zofrin {

class AddressSet {
 public:
  static constexpr unsigned kBuckets = 17;

  AddressSet();

  // A key with its identity and hash, worked out once for a prefetch and
  // the lookup that follows it (see LookAhead). The hash is the same in
  // every set.
  struct Probe {
    std::string_view key;
    std::string_view identity;
    std::uint32_t hash;
  };
  static Probe ProbeOf(std::string_view key);

  // Stores `key` with `value`. Answers true when the key was new. Running
  // out of memory leaves the set as it was.
  bool Store(std::string_view key, std::string_view value = {}) {
    return StoreProbed(ProbeOf(key), value);
  }
  bool StoreProbed(const Probe& probe, std::string_view value = {});
  bool Contains(std::string_view key) const { return ContainsProbed(ProbeOf(key)); }
  bool ContainsProbed(const Probe& probe) const;
  // Answers true when a key was removed. Neither fails.
  bool Remove(std::string_view key) noexcept { return RemoveProbed(ProbeOf(key)); }
  bool RemoveProbed(const Probe& probe) noexcept;
  void Clear() noexcept;
  std::size_t Count() const { return m_count; }
  bool Empty() const { return m_count == 0; }

  // The value stored for `key`, or an empty view when there is none.
  std::string_view Value(std::string_view key) const;

  // Calls fn(key, value) for every key in enumeration order: bucket 0 to 16,
  // each chain front to back. The set must not change meanwhile.
  template <class Fn>
  void ForEach(Fn&& fn) const {
    for (unsigned bucket = 0; bucket < kBuckets; ++bucket) {
      for (std::uint32_t e = m_heads[bucket]; e != kNil; e = m_entries[e].next) {
        fn(KeyOf(m_entries[e]), ValueOf(e));
      }
    }
  }

  // Calls fn(key, value) for every key of one bucket, front to back.
  template <class Fn>
  void ForEachInBucket(unsigned bucket, Fn&& fn) const {
    for (std::uint32_t e = m_heads[bucket]; e != kNil; e = m_entries[e].next) {
      fn(KeyOf(m_entries[e]), ValueOf(e));
    }
  }

  // Makes the set what storing its keys one by one, in enumeration order,
  // each with the empty value, into an empty set would make: every chain
  // reversed, every value empty. Cannot fail.
  void RestoreInEnumerationOrder() noexcept { Restore(nullptr); }
  // The same, hearing `stop` (see StopRequest) as it goes: a stop throws and
  // leaves the set half-made, so this is for a set made aside, which is then
  // thrown away.
  void RestoreInEnumerationOrder(const StopRequest& stop) { Restore(&stop); }

  // Makes room for `count` keys and `bytes` bytes of text without regrowing.
  void Reserve(std::size_t count, std::size_t bytes);
  // Keys and values stored from now on that lie in `bytes`, or in the bytes
  // `texts` shares, are kept there rather than copied (see TextStore).
  void ShareBytes(SharedBytes bytes) { m_text.Share(std::move(bytes)); }
  void ShareWith(const TextStore& texts) { m_text.ShareWith(texts); }
  // Where the set keeps its keys and values.
  const TextStore& Texts() const { return m_text; }

  // Starts loading the index slot where the probed key is looked up; changes
  // nothing. An index of millions of keys misses the cache on nearly every
  // lookup, so a long run of lookups goes faster when each key is prefetched
  // a few keys before it is used (see LookAhead): the misses then overlap.
  void Prefetch(const Probe& probe) const { __builtin_prefetch(&m_index[Home(probe.hash)]); }

  // Copies the texts in use into bytes of the set's own when half of those
  // it holds are no longer used (see TextStore). Never fails.
  void CompactTextIfWasteful() noexcept;

  // The bytes of key and value text the set holds.
  std::size_t TextBytes() const { return m_text.Used(); }

  // The bucket of a key (0 to 16).
  static unsigned BucketOf(std::string_view key);

 private:
  static constexpr std::uint32_t kNil = 0xFFFFFFFF;
  // The `prev` of an entry that is no longer used.
  static constexpr std::uint32_t kUnused = 0xFFFFFFFE;

  // An entry is 16 bytes: its key's word and its chain. The value, which is
  // nearly always empty, is kept aside by entry, and the key's flag tells
  // whether there is one.
  struct Entry {
    TextRef key;
    std::uint32_t next;
    std::uint32_t prev;
  };
  static_assert(sizeof(Entry) == 16);

  std::string_view KeyOf(const Entry& e) const { return m_text.View(e.key); }
  std::string_view ValueOf(std::uint32_t id) const {
    if (!m_entries[id].key.Flag()) return {};
    return m_text.View(m_values.find(id)->second);
  }
  void Restore(const StopRequest* stop);
  // Lets go of the entry's value; cannot fail.
  void DropValue(std::uint32_t id) noexcept;
  // The slot where a key of this hash is first looked for.
  std::size_t Home(std::uint32_t hash) const {
    return static_cast<std::size_t>((std::uint64_t{hash} * m_index.size()) >> 32);
  }
  // The slot holding the key, or the empty slot that ends its search. With
  // `free`, also where a new key would go: the first removed slot on the
  // way, or else that empty slot.
  std::size_t FindSlot(std::string_view identity, std::uint32_t hash,
                       std::size_t* free = nullptr) const;
  std::uint32_t IdOf(std::uint32_t slot) const { return (slot & m_idMask) - 1; }
  void EraseSlot(std::size_t slot) noexcept;
  // Makes the index `slots` slots, every key in it and no removed slot.
  void Rehash(std::size_t slots);
  // Gives the entry `value`; room must have been made in the text for it.
  // Fails only where the entry had no value and `value` is not empty, and
  // then changes nothing.
  void SetValue(std::uint32_t id, std::string_view value);

  std::vector<Entry> m_entries;
  std::vector<std::uint32_t> m_free;                    // entries to reuse
  std::unordered_map<std::uint32_t, TextRef> m_values;  // by entry: values not empty
  TextStore m_text;                                     // keys and values
  // Open addressing with linear probing, at most 3/4 of the slots full or
  // removed; any number of slots, a hash mapped onto them by multiplying.
  // A slot is 4 bytes: entry + 1 in its low m_idBits bits, enough for one
  // more than the slots, and as many low bits of the key's hash above them
  // as are left, so that a key is hardly ever compared but with its own. 0
  // is empty; m_idMask alone marks a removed key, so that removing never
  // has to find where other keys belong.
  std::vector<std::uint32_t> m_index;
  std::uint32_t m_idMask = 0;  // the low m_idBits bits
  unsigned m_idBits = 0;
  std::size_t m_indexUsed = 0;  // slots full or removed
  std::uint32_t m_heads[kBuckets];
  std::size_t m_count = 0;
};

// Holds back the last few items of a long run of set lookups, so that the
// index slots they need can be prefetched (AddressSet::Prefetch) before they
// are used. Items are used in the order they came.
template <class Item, std::size_t kDepth = 8>
class LookAhead {
 public:
  // Adds `item`; once kDepth items wait, first hands the oldest to `use`.
  template <class Use>
  void Push(const Item& item, Use&& use) {
    if (m_size == kDepth) {
      use(m_items[m_head]);
      m_items[m_head] = item;
      m_head = (m_head + 1) % kDepth;
      return;
    }
    m_items[(m_head + m_size) % kDepth] = item;
    ++m_size;
  }
  // Hands every waiting item to `use`, oldest first.
  template <class Use>
  void Drain(Use&& use) {
    for (; m_size > 0; --m_size) {
      use(m_items[m_head]);
      m_head = (m_head + 1) % kDepth;
    }
  }

 private:
  Item m_items[kDepth];
  std::size_t m_head = 0;
  std::size_t m_size = 0;
};

// A run of lookups of many keys in one or more sets: each key's probe goes
// to `use` a few keys after its slots in those sets were prefetched, so the
// cache misses of the run overlap. Keys reach `use` in the order they came;
// the texts they view must stay put until Finish. An `Item` other than a
// probe carries something along with it (its `first` is the probe).
template <class Use, class Item = AddressSet::Probe>
class ProbeWalk {
 public:
  explicit ProbeWalk(Use& use) : m_use(use) {}

  template <class... Sets>
  void Visit(const Item& item, const Sets&... sets) {
    (sets.Prefetch(ProbeOf(item)), ...);
    m_ahead.Push(item, m_use);
  }
  template <class... Sets>
  void Visit(std::string_view key,
             const Sets&... sets) requires std::is_same_v<Item, AddressSet::Probe> {
    Visit(AddressSet::ProbeOf(key), sets...);
  }
  // Hands every key still waiting to `use`.
  void Finish() { m_ahead.Drain(m_use); }

 private:
  static const AddressSet::Probe& ProbeOf(const AddressSet::Probe& probe) { return probe; }
  template <class Other>
  static const AddressSet::Probe& ProbeOf(const std::pair<AddressSet::Probe, Other>& item) {
    return item.first;
  }

  Use& m_use;
  LookAhead<Item> m_ahead;
};

// Calls use(probe) for every key that forEachKey(visit) hands to `visit`,
// prefetching each key's slots in `sets` a few keys ahead (see ProbeWalk).
template <class ForEachKey, class Use, class... Sets>
void ForEachProbed(ForEachKey&& forEachKey, Use&& use, const Sets&... sets) {
  ProbeWalk walk(use);
  forEachKey([&](std::string_view key) { walk.Visit(key, sets...); });
  walk.Finish();
}

}  // namespace zofrin
