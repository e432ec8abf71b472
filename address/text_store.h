// The bytes behind the texts of an address set or a sorted list, each text
// found by its offset. A store may share bytes that never change with other
// stores: a list file's bytes, read once, then hold the texts of a set and
// of a list at once, and the lists and sets made from them by the set
// operations keep their texts there too. Texts lying elsewhere are copied
// into bytes of the store's own.
//
// The rules a store keeps:
// - Shared bytes are never written to; only the own bytes change.
// - Placing a text cannot fail once room is made for it (MakeRoom or
//   Reserve): callers make room first, so that an object changes all of
//   its parts or none. Debug and sanitized builds check this.
// - At most three blocks are shared (an offset has two bits to name one);
//   texts from a fourth block are copied.
// - When half of the bytes held are no longer used, the texts in use are
//   copied into a store of their own (Compact), which lets shared bytes go.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "address/checks.h"
#include "address/make_room.h"

namespace zofrin {

using SharedBytes = std::shared_ptr<const std::string>;

// Where a text lies in a store: a block (0: the store's own bytes, 1 to 3:
// a block of shared bytes) and the place within it. The block takes the top
// two bits, so an offset is as small as a plain number.
class TextOffset {
 public:
  static constexpr unsigned kBlocks = 4;

  constexpr TextOffset() = default;
  static constexpr TextOffset Own(std::uint64_t place) { return TextOffset(0, place); }
  static constexpr TextOffset InBlock(unsigned block, std::uint64_t place) {
    return TextOffset(block, place);
  }

  constexpr unsigned Block() const { return static_cast<unsigned>(m_bits >> kBlockShift); }
  constexpr std::uint64_t Place() const { return m_bits & kPlaceMask; }

  friend constexpr bool operator==(TextOffset, TextOffset) = default;

 private:
  static constexpr unsigned kBlockShift = 62;
  static constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kBlockShift) - 1;

  constexpr TextOffset(unsigned block, std::uint64_t place)
      : m_bits((std::uint64_t{block} << kBlockShift) | place) {
    ZOFRIN_ASSERT(block < kBlocks && place <= kPlaceMask);
  }

  std::uint64_t m_bits = 0;
};

// Where the texts of a store lie, for reading many of them without the
// store itself (the sort of a list's items does). For plain bytes at `text`
// only base[0] is set, to `text`.
struct TextBase {
  // The own bytes, then the shared blocks.
  std::array<const char*, TextOffset::kBlocks> base{};

  const char* At(TextOffset offset) const { return base[offset.Block()] + offset.Place(); }
  std::string_view View(TextOffset offset, std::size_t length) const {
    return {At(offset), length};
  }
};

class TextStore {
 public:
  static constexpr std::size_t kMaxShared = TextOffset::kBlocks - 1;
  // Compacting copies every text in use; below this many unused bytes the
  // memory it would give back is not worth that pass.
  static constexpr std::size_t kCompactMinimum = 65536;

  // From now on texts lying in `bytes` are kept there rather than copied.
  // Answers false, and texts from `bytes` will be copied, when the store
  // already shares as many blocks as an offset can name.
  bool Share(SharedBytes bytes) {
    if (!bytes || bytes->empty()) return true;
    for (std::size_t i = 0; i < m_sharedCount; ++i) {
      if (m_shared[i] == bytes) return true;
    }
    if (m_sharedCount == kMaxShared) return false;
    m_sharedSize += bytes->size();
    m_sharedData[m_sharedCount] = bytes->data();
    m_shared[m_sharedCount++] = std::move(bytes);
    return true;
  }
  // The same for every block of shared bytes of `other`.
  void ShareWith(const TextStore& other) {
    for (std::size_t i = 0; i < other.m_sharedCount; ++i) Share(other.m_shared[i]);
  }
  std::size_t SharedCount() const { return m_sharedCount; }

  // Room for `bytes` more bytes of own text, so that placing that much
  // cannot fail; growing geometrically.
  void MakeRoom(std::size_t bytes) { zofrin::MakeRoom(m_own, bytes); }
  void Reserve(std::size_t bytes) { m_own.reserve(m_own.size() + bytes); }

  // The offset of `text`: where it lies in shared bytes, or else where it is
  // appended. Room must have been made for it.
  TextOffset Place(std::string_view text) noexcept {
    if (!text.empty()) {
      const std::less<const char*> before;
      for (std::size_t i = 0; i < m_sharedCount; ++i) {
        const char* begin = m_sharedData[i];
        if (before(text.data(), begin) ||
            before(begin + m_shared[i]->size(), text.data() + text.size())) {
          continue;
        }
        m_used += text.size();
        if (std::memchr(text.data(), 0, text.size()) != nullptr) m_sharedZeroBytes = true;
        return TextOffset::InBlock(static_cast<unsigned>(i + 1),
                                   static_cast<std::uint64_t>(text.data() - begin));
      }
    }
    return Append(text);
  }
  // The offset of the text that lies at `offset` in `from`, `length` bytes
  // long: where the store shares the bytes it lies in with `from`, found
  // without reading the text; else it is appended. Room must have been made
  // for it.
  TextOffset PlaceFrom(const TextStore& from, TextOffset offset, std::size_t length) noexcept {
    if (offset.Block() != 0 && length != 0) {
      const char* const data = from.m_sharedData[offset.Block() - 1];
      for (std::size_t i = 0; i < m_sharedCount; ++i) {
        if (m_sharedData[i] != data) continue;
        m_used += length;
        m_sharedZeroBytes = m_sharedZeroBytes || from.m_sharedZeroBytes;
        return TextOffset::InBlock(static_cast<unsigned>(i + 1), offset.Place());
      }
    }
    return Append(from.View(offset, length));
  }
  // Copies `text` into the own bytes. Room must have been made for it.
  TextOffset Append(std::string_view text) noexcept {
    ZOFRIN_ASSERT(m_own.capacity() - m_own.size() >= text.size());
    const TextOffset offset = TextOffset::Own(m_own.size());
    m_own.insert(m_own.end(), text.begin(), text.end());
    m_used += text.size();
    return offset;
  }

  const char* At(TextOffset offset) const {
    const unsigned block = offset.Block();
    return (block == 0 ? m_own.data() : m_sharedData[block - 1]) + offset.Place();
  }
  std::string_view View(TextOffset offset, std::size_t length) const {
    return {At(offset), length};
  }
  TextBase Base() const {
    TextBase base;
    base.base[0] = m_own.data();
    for (std::size_t i = 0; i < m_sharedCount; ++i) base.base[i + 1] = m_sharedData[i];
    return base;
  }
  // The own bytes at `offset`, to be written over; null where the offset
  // lies in shared bytes, which never change.
  char* Writable(TextOffset offset) {
    return offset.Block() != 0 ? nullptr : m_own.data() + offset.Place();
  }

  // Where the own bytes end and how many bytes are used, to go back to.
  struct Mark {
    std::size_t own;
    std::size_t used;
  };
  Mark Marked() const { return {m_own.size(), m_used}; }
  // Drops every text placed since `mark` was taken (with no Compact, Clear
  // or Release in between). Cannot fail.
  void Rewind(Mark mark) noexcept {
    m_own.resize(mark.own);
    m_used = mark.used;
  }

  // Notes that `bytes` bytes of text are no longer used.
  void Release(std::size_t bytes) noexcept { m_used -= bytes; }
  // Bytes of text in use, and bytes held in all.
  std::size_t Used() const { return m_used; }
  std::size_t Size() const { return m_sharedSize + m_own.size(); }
  // Bytes of the store's own, used or not.
  std::size_t OwnSize() const { return m_own.size(); }

  // Copies the texts in use into bytes of the store's own, letting shared
  // bytes go, when half or more of the bytes held, and at least
  // kCompactMinimum, are no longer used. `forEachText(move)` calls
  // move(offset, length) with a reference to the offset of every text in
  // use, which then names its new place. Compacting only saves memory:
  // without the memory for it, nothing changes and it waits for another
  // time. Never throws.
  template <class ForEachText>
  void CompactIfWasteful(ForEachText&& forEachText) noexcept {
    const std::size_t unused = Size() - m_used;
    if (unused < kCompactMinimum || unused < Size() / 2) return;
    TextStore fresh;
    try {
      fresh.Reserve(m_used);
    } catch (const std::bad_alloc&) {
      return;
    }
    forEachText([&](TextOffset& offset, std::size_t length) {
      offset = fresh.Append(View(offset, length));
    });
    *this = std::move(fresh);
  }

  // Whether a text placed in the store, used or not, has a zero byte.
  bool MayHoldZeroBytes() const {
    return m_sharedZeroBytes ||
           (!m_own.empty() && std::memchr(m_own.data(), 0, m_own.size()) != nullptr);
  }

  void Clear() noexcept { *this = TextStore(); }

 private:
  std::array<SharedBytes, kMaxShared> m_shared;
  std::array<const char*, kMaxShared> m_sharedData{};  // m_shared[i]->data()
  std::size_t m_sharedCount = 0;
  std::size_t m_sharedSize = 0;
  std::vector<char> m_own;
  std::size_t m_used = 0;
  bool m_sharedZeroBytes = false;
};

}  // namespace zofrin
