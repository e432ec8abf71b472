#include "address/address_set.h"

#include <algorithm>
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

AddressSet::AddressSet() : m_index(kInitialSlots, 0), m_indexMask(kInitialSlots - 1) {
  for (auto& head : m_heads) head = kNil;
}

void AddressSet::Clear() noexcept {
  m_entries = {};
  m_free = {};
  std::unordered_map<std::uint32_t, TextRef>().swap(m_values);
  m_text.Clear();
  for (auto& head : m_heads) head = kNil;
  m_count = 0;
  try {
    std::vector<std::uint64_t> fresh(kInitialSlots, 0);
    m_index.swap(fresh);
    m_indexMask = kInitialSlots - 1;
  } catch (const std::bad_alloc&) {
    // Without memory for a small index the old one serves, emptied.
    std::fill(m_index.begin(), m_index.end(), 0);
  }
}

void AddressSet::Reserve(std::size_t count, std::size_t bytes) {
  m_entries.reserve(count);
  m_text.Reserve(bytes);
  std::size_t slots = m_index.size();
  while (slots / 16 * 11 < count) slots *= 2;
  if (slots != m_index.size()) {
    // The new index is made whole before it replaces the old one, so that
    // running out of memory leaves the set as it was.
    std::vector<std::uint64_t> index(slots, 0);
    const std::size_t mask = slots - 1;
    for (std::uint64_t slot : m_index) {
      if (slot == 0) continue;
      std::size_t i = (slot >> 32) & mask;
      while (index[i] != 0) i = (i + 1) & mask;
      index[i] = slot;
    }
    m_index.swap(index);
    m_indexMask = mask;
  }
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

std::size_t AddressSet::FindSlot(std::string_view identity, std::uint32_t hash) const {
  std::size_t i = hash & m_indexMask;
  for (;;) {
    const std::uint64_t slot = m_index[i];
    if (slot == 0) return i;
    if (static_cast<std::uint32_t>(slot >> 32) == hash) {
      const Entry& e = m_entries[static_cast<std::uint32_t>(slot) - 1];
      if (HasIdentity(KeyOf(e), identity)) return i;
    }
    i = (i + 1) & m_indexMask;
  }
}

void AddressSet::GrowIndex() { Reserve(m_count + m_count / 2 + 1, 0); }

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
  std::size_t slot = FindSlot(identity, hash);
  if (m_index[slot] != 0) {
    m_text.MakeRoom(TextRef::Footprint(value.size()));
    SetValue(static_cast<std::uint32_t>(m_index[slot]) - 1, value);
    return false;
  }
  if (m_count >= 0xFFFFFFFEu) throw std::length_error("too many keys");
  if (m_count + 1 > m_index.size() / 16 * 11) {
    GrowIndex();
    slot = FindSlot(identity, hash);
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
  m_index[slot] = (static_cast<std::uint64_t>(hash) << 32) | (id + 1);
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
  const std::uint64_t slot = m_index[FindSlot(identity, HashOf(identity))];
  if (slot == 0) return {};
  return ValueOf(static_cast<std::uint32_t>(slot) - 1);
}

void AddressSet::EraseSlot(std::size_t hole) {
  // Backward-shift deletion keeps every probe run unbroken without tombstones.
  std::size_t j = hole;
  for (;;) {
    j = (j + 1) & m_indexMask;
    const std::uint64_t slot = m_index[j];
    if (slot == 0) break;
    const std::size_t home = (slot >> 32) & m_indexMask;
    // Move the slot back unless its home lies cyclically in (hole, j].
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (!stays) {
      m_index[hole] = slot;
      hole = j;
    }
  }
  m_index[hole] = 0;
}

bool AddressSet::RemoveProbed(const Probe& probe) noexcept {
  const std::size_t slot = FindSlot(probe.identity, probe.hash);
  if (m_index[slot] == 0) return false;
  const std::uint32_t id = static_cast<std::uint32_t>(m_index[slot]) - 1;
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
