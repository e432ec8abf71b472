#include "address/address_set.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <stdexcept>

#include "address/make_room.h"

namespace zofrin {
namespace {

// Keys are the same up to their first zero byte.
std::string_view Identity(std::string_view key) {
  // Keys are short and hardly ever hold a zero byte: eight bytes at a time
  // are checked for one, and only a word that has one is searched bytewise.
  const char* p = key.data();
  const std::size_t n = key.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0) break;
  }
  for (; i < n; ++i) {
    if (p[i] == 0) return key.substr(0, i);
  }
  return key;
}

// Whether the stored key `key` has the identity `identity` (which holds no
// zero byte), without searching all of `key` for one.
bool HasIdentity(std::string_view key, std::string_view identity) {
  const std::size_t n = identity.size();
  if (key.size() < n || (n > 0 && std::memcmp(key.data(), identity.data(), n) != 0)) return false;
  return key.size() == n || key[n] == 0;
}

const std::uint64_t kSeed = [] {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}();

std::uint32_t HashOf(std::string_view identity) {
  const char* p = identity.data();
  std::size_t n = identity.size();
  std::uint64_t h = kSeed ^ (n * 0x9E3779B97F4A7C15ull);
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    p += 8;
    n -= 8;
  }
  std::uint64_t tail = 0;
  if (n > 0) std::memcpy(&tail, p, n);
  h = (h ^ tail) * 0x94D049BB133111EBull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<std::uint32_t>(h);
}

constexpr std::size_t kInitialSlots = 64;
// The most slots an index has: a slot names at most this many entries.
constexpr std::size_t kMaxSlots = 0xFFFFFFFE;

// How many keys an index of `slots` slots takes before it grows: 3/4 of them.
std::size_t Capacity(std::size_t slots) { return slots - slots / 4; }
// The fewest slots that take `count` keys.
std::size_t SlotsFor(std::size_t count) {
  return std::max(kInitialSlots, count + (count + 2) / 3 + 1);
}
std::uint32_t MaskOf(unsigned bits) {
  return static_cast<std::uint32_t>((std::uint64_t{1} << bits) - 1);
}

// The index of an element of `items` to use: one noted in `free` for reuse,
// or else a new one at the end, for which room must have been made.
template <class T>
std::uint32_t TakeElement(std::vector<T>& items, std::vector<std::uint32_t>& free) {
  if (!free.empty()) {
    const std::uint32_t index = free.back();
    free.pop_back();
    return index;
  }
  items.emplace_back();
  return static_cast<std::uint32_t>(items.size() - 1);
}

}  // namespace

unsigned AddressSet::BucketOf(std::string_view key) {
  std::uint32_t h = 0;
  for (char c : key) {
    if (c == 0) break;
    h = h * 33 + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
  }
  return h % kBuckets;
}

AddressSet::AddressSet()
    : m_index(kInitialSlots, 0),
      m_idMask(MaskOf(std::bit_width(kInitialSlots))),
      m_idBits(std::bit_width(kInitialSlots)) {
  for (auto& head : m_heads) head = kNil;
}

void AddressSet::Clear() noexcept {
  m_entries = {};
  m_free = {};
  std::unordered_map<std::uint32_t, TextRef>().swap(m_values);
  m_text.Clear();
  for (auto& head : m_heads) head = kNil;
  m_count = 0;
  m_indexUsed = 0;
  try {
    std::vector<std::uint32_t> fresh(kInitialSlots, 0);
    m_index.swap(fresh);
    m_idBits = std::bit_width(kInitialSlots);
    m_idMask = MaskOf(m_idBits);
  } catch (const std::bad_alloc&) {
    // Without memory for a small index the old one serves, emptied.
    std::fill(m_index.begin(), m_index.end(), 0);
  }
}

void AddressSet::Reserve(std::size_t count, std::size_t bytes) {
  m_entries.reserve(count);
  m_text.Reserve(bytes);
  // Removed slots count as full: with too many of them the index is made
  // again, without them.
  if (count > m_count && m_indexUsed + (count - m_count) > Capacity(m_index.size())) {
    Rehash(std::max(m_index.size(), SlotsFor(count)));
  }
}

void AddressSet::Rehash(std::size_t slots) {
  if (slots > kMaxSlots) throw std::length_error("too many keys");
  // The new index is made whole before it replaces the old one, so that
  // running out of memory leaves the set as it was. A slot keeps only a few
  // bits of its key's hash, so every key is hashed again: the entries are
  // read in order, and each slot is prefetched a few keys before it is set.
  std::vector<std::uint32_t> index(slots, 0);
  const unsigned idBits = std::bit_width(slots);
  struct Placed {
    std::uint32_t id;
    std::uint32_t hash;
  };
  const auto home = [&](std::uint32_t hash) {
    return static_cast<std::size_t>((std::uint64_t{hash} * slots) >> 32);
  };
  const auto place = [&](const Placed& placed) {
    std::size_t i = home(placed.hash);
    while (index[i] != 0) i = i + 1 == slots ? 0 : i + 1;
    index[i] = static_cast<std::uint32_t>((std::uint64_t{placed.hash} << idBits) | (placed.id + 1));
  };
  LookAhead<Placed> ahead;
  for (std::uint32_t id = 0; id < m_entries.size(); ++id) {
    const Entry& e = m_entries[id];
    if (e.prev == kUnused) continue;
    const std::uint32_t hash = HashOf(Identity(KeyOf(e)));
    __builtin_prefetch(&index[home(hash)]);
    ahead.Push({id, hash}, place);
  }
  ahead.Drain(place);
  m_index.swap(index);
  m_idBits = idBits;
  m_idMask = MaskOf(idBits);
  m_indexUsed = m_count;
}

void AddressSet::Restore(const StopRequest* stop) {
  StopPoll poll(stop);
  for (std::uint32_t& head : m_heads) {
    std::uint32_t last = kNil;
    for (std::uint32_t id = head; id != kNil;) {
      poll.Tick();
      Entry& e = m_entries[id];
      std::swap(e.next, e.prev);
      if (e.key.Flag()) {
        m_text.Release(m_values.find(id)->second);
        e.key.SetFlag(false);
      }
      last = id;
      id = e.prev;  // the old next
    }
    head = last;
  }
  std::unordered_map<std::uint32_t, TextRef>().swap(m_values);
}

std::size_t AddressSet::FindSlot(std::string_view identity, std::uint32_t hash,
                                 std::size_t* free) const {
  const std::size_t n = m_index.size();
  const std::uint32_t tag = static_cast<std::uint32_t>(std::uint64_t{hash} << m_idBits);
  bool freeFound = false;
  for (std::size_t i = Home(hash);; i = i + 1 == n ? 0 : i + 1) {
    const std::uint32_t slot = m_index[i];
    if (slot == 0) {
      if (free != nullptr && !freeFound) *free = i;
      return i;
    }
    if (slot == m_idMask) {
      if (free != nullptr && !freeFound) {
        *free = i;
        freeFound = true;
      }
    } else if ((slot & ~m_idMask) == tag && HasIdentity(KeyOf(m_entries[IdOf(slot)]), identity)) {
      return i;
    }
  }
}

void AddressSet::DropValue(std::uint32_t id) noexcept {
  Entry& e = m_entries[id];
  if (!e.key.Flag()) return;
  const auto value = m_values.find(id);
  m_text.Release(value->second);
  m_values.erase(value);
  e.key.SetFlag(false);
}

void AddressSet::SetValue(std::uint32_t id, std::string_view value) {
  if (value.empty()) {
    DropValue(id);
    return;
  }
  if (m_entries[id].key.Flag()) {
    TextRef& place = m_values.find(id)->second;
    const TextRef old = place;
    place = m_text.Place(value);
    m_text.Release(old);
    return;
  }
  // The only step that can fail comes first.
  TextRef& place = m_values.try_emplace(id).first->second;
  place = m_text.Place(value);
  m_entries[id].key.SetFlag(true);
}

bool AddressSet::StoreProbed(const Probe& probe, std::string_view value) {
  const std::string_view key = probe.key;
  const std::string_view identity = probe.identity;
  const std::uint32_t hash = probe.hash;
  std::size_t free = 0;
  const std::size_t slot = FindSlot(identity, hash, &free);
  if (m_index[slot] != 0) {
    m_text.MakeRoom(TextRef::Footprint(value.size()));
    SetValue(IdOf(m_index[slot]), value);
    return false;
  }
  if (m_index[free] == 0 && m_indexUsed + 1 > Capacity(m_index.size())) {
    Rehash(std::max(m_index.size(), SlotsFor(m_count + m_count / 2 + 1)));
    FindSlot(identity, hash, &free);
  }
  // Room first, so that nothing below can fail half-way.
  if (m_free.empty()) MakeRoom(m_entries, 1);
  m_text.MakeRoom(TextRef::Footprint(key.size()) + TextRef::Footprint(value.size()));
  const std::uint32_t id =
      m_free.empty() ? static_cast<std::uint32_t>(m_entries.size()) : m_free.back();
  if (!value.empty()) m_values.try_emplace(id);  // the last step that can fail
  const TextRef keyRef = m_text.Place(key);
  [[maybe_unused]] const std::uint32_t taken = TakeElement(m_entries, m_free);
  ZOFRIN_ASSERT(taken == id);
  const unsigned bucket = BucketOf(key);
  Entry& e = m_entries[id];
  e.key = keyRef;
  if (!value.empty()) {
    m_values.find(id)->second = m_text.Place(value);
    e.key.SetFlag(true);
  }
  e.prev = kNil;
  e.next = m_heads[bucket];
  if (e.next != kNil) m_entries[e.next].prev = id;
  m_heads[bucket] = id;
  if (m_index[free] == 0) ++m_indexUsed;
  m_index[free] = static_cast<std::uint32_t>((std::uint64_t{hash} << m_idBits) | (id + 1));
  ++m_count;
  return true;
}

AddressSet::Probe AddressSet::ProbeOf(std::string_view key) {
  const std::string_view identity = Identity(key);
  return {key, identity, HashOf(identity)};
}

bool AddressSet::ContainsProbed(const Probe& probe) const {
  return m_index[FindSlot(probe.identity, probe.hash)] != 0;
}

std::string_view AddressSet::Value(std::string_view key) const {
  const std::string_view identity = Identity(key);
  const std::uint32_t slot = m_index[FindSlot(identity, HashOf(identity))];
  if (slot == 0) return {};
  return ValueOf(IdOf(slot));
}

void AddressSet::EraseSlot(std::size_t slot) noexcept {
  // The slot is marked removed, so that the searches that pass it go on.
  // Where the next slot is empty no search passes it: it is emptied, with
  // the removed slots just before it.
  const std::size_t n = m_index.size();
  if (m_index[slot + 1 == n ? 0 : slot + 1] != 0) {
    m_index[slot] = m_idMask;
    return;
  }
  do {
    m_index[slot] = 0;
    --m_indexUsed;
    slot = slot == 0 ? n - 1 : slot - 1;
  } while (m_index[slot] == m_idMask);
}

bool AddressSet::RemoveProbed(const Probe& probe) noexcept {
  const std::size_t slot = FindSlot(probe.identity, probe.hash);
  if (m_index[slot] == 0) return false;
  const std::uint32_t id = IdOf(m_index[slot]);
  EraseSlot(slot);
  if (m_count == 1) {
    Clear();  // the last key leaves the set as if new
    return true;
  }
  Entry& e = m_entries[id];
  if (e.prev != kNil) {
    m_entries[e.prev].next = e.next;
  } else {
    m_heads[BucketOf(KeyOf(e))] = e.next;
  }
  if (e.next != kNil) m_entries[e.next].prev = e.prev;
  DropValue(id);
  m_text.Release(e.key);
  e.prev = kUnused;
  --m_count;
  // Removing never fails: without memory to note the entry for reuse it is
  // left unused, and the text is compacted another time.
  try {
    m_free.push_back(id);
  } catch (const std::bad_alloc&) {
  }
  CompactTextIfWasteful();
  return true;
}

void AddressSet::CompactTextIfWasteful() noexcept {
  m_text.CompactIfWasteful([&](auto&& move) {
    for (unsigned bucket = 0; bucket < kBuckets; ++bucket) {
      for (std::uint32_t id = m_heads[bucket]; id != kNil; id = m_entries[id].next) {
        move(m_entries[id].key);
      }
    }
    for (auto& value : m_values) move(value.second);
  });
}

}  // namespace zofrin
