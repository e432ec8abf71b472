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
// - At most three blocks are shared (a text's word has two bits to name
//   one); texts from a fourth block are copied.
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
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "address/checks.h"
#include "address/make_room.h"

namespace zofrin {

using SharedBytes = std::shared_ptr<const std::string>;

// Where a text lies in a store and how long it is, in one word: a block (0:
// the store's own bytes, 1 to 3: a block of shared bytes; the top two
// bits), a flag that the holder of the word may use for its own ends (the
// next bit), the length (16 bits) and the place within the block (the low
// 45 bits). A text of kLongLength bytes or more is kept in the store's own
// bytes behind its length in eight bytes; its word names the place of those
// eight bytes and has kLongLength as its length, so no length is ever cut.
class TextRef {
 public:
  static constexpr unsigned kBlocks = 4;
  static constexpr std::size_t kLongLength = 0xFFFF;
  static constexpr std::uint64_t kMaxPlace = (std::uint64_t{1} << 45) - 1;
  // The bytes before a long text that hold its length.
  static constexpr std::size_t kLengthBytes = 8;

  constexpr TextRef() = default;
  // A text of `length` bytes at `place`; a long one is marked as such.
  static constexpr TextRef At(unsigned block, std::uint64_t place, std::size_t length) {
    ZOFRIN_ASSERT(block < kBlocks && place <= kMaxPlace);
    const std::uint64_t shortLength = length < kLongLength ? length : kLongLength;
    return TextRef((std::uint64_t{block} << kBlockShift) | (shortLength << kLengthShift) | place);
  }

  constexpr unsigned Block() const { return static_cast<unsigned>(m_bits >> kBlockShift); }
  constexpr std::uint64_t Place() const { return m_bits & kMaxPlace; }
  // Whether the length lies in the store before the text.
  constexpr bool Long() const { return ShortLength() == kLongLength; }
  // The length of a text that is not long.
  constexpr std::size_t ShortLength() const {
    return static_cast<std::size_t>((m_bits >> kLengthShift) & kLongLength);
  }
  constexpr bool Flag() const { return (m_bits & kFlag) != 0; }
  constexpr void SetFlag(bool flag) { m_bits = flag ? (m_bits | kFlag) : (m_bits & ~kFlag); }

  // The bytes a text of `length` bytes takes in a store's own bytes.
  static constexpr std::size_t Footprint(std::size_t length) {
    return length < kLongLength ? length : length + kLengthBytes;
  }

  friend constexpr bool operator==(TextRef, TextRef) = default;

 private:
  static constexpr unsigned kBlockShift = 62;
  static constexpr unsigned kLengthShift = 45;
  static constexpr std::uint64_t kFlag = std::uint64_t{1} << 61;

  explicit constexpr TextRef(std::uint64_t bits) : m_bits(bits) {}

  std::uint64_t m_bits = 0;
};

// Appends `text` to plain bytes as a store keeps it in its own (a long text
// behind its length) and answers its word, with `out` as block 0.
inline TextRef AppendStoredText(std::string& out, std::string_view text) {
  const std::uint64_t place = out.size();
  if (text.size() >= TextRef::kLongLength) {
    const std::uint64_t length = text.size();
    char bytes[TextRef::kLengthBytes];
    std::memcpy(bytes, &length, sizeof bytes);
    out.append(bytes, sizeof bytes);
  }
  out.append(text);
  return TextRef::At(0, place, text.size());
}

// The text `ref` names, whose bytes (or, for a long text, whose length
// before them) begin at `at`.
inline std::string_view TextAt(const char* at, TextRef ref) {
  if (!ref.Long()) return {at, ref.ShortLength()};
  std::uint64_t length;
  std::memcpy(&length, at, sizeof length);
  return {at + TextRef::kLengthBytes, static_cast<std::size_t>(length)};
}

// Where the texts of a store lie, for reading many of them without the
// store itself (the sort of a list's items does). For plain bytes at `text`
// only base[0] is set, to `text`.
struct TextBase {
  // The own bytes, then the shared blocks.
  std::array<const char*, TextRef::kBlocks> base{};

  // Where the text begins, or for a long text its length: for prefetching.
  const char* At(TextRef ref) const { return base[ref.Block()] + ref.Place(); }
  std::size_t Length(TextRef ref) const { return TextAt(At(ref), ref).size(); }
  std::string_view View(TextRef ref) const { return TextAt(At(ref), ref); }
};

class TextStore {
 public:
  static constexpr std::size_t kMaxShared = TextRef::kBlocks - 1;
  // Compacting copies every text in use; below this many unused bytes the
  // memory it would give back is not worth that pass.
  static constexpr std::size_t kCompactMinimum = 65536;

  // From now on texts lying in `bytes` are kept there rather than copied.
  // Answers false, and texts from `bytes` will be copied, when the store
  // already shares as many blocks as a word can name, or when the bytes
  // reach past the places a word can name.
  bool Share(SharedBytes bytes) {
    if (!bytes || bytes->empty()) return true;
    for (std::size_t i = 0; i < m_sharedCount; ++i) {
      if (m_shared[i] == bytes) return true;
    }
    if (m_sharedCount == kMaxShared || bytes->size() > TextRef::kMaxPlace) return false;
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

  // Room for `bytes` more bytes of own text (TextRef::Footprint of each
  // text), so that placing that much cannot fail; growing geometrically.
  void MakeRoom(std::size_t bytes) {
    CheckPlaces(bytes);
    zofrin::MakeRoom(m_own, bytes);
  }
  void Reserve(std::size_t bytes) {
    CheckPlaces(bytes);
    m_own.reserve(m_own.size() + bytes);
  }

  // The word of `text`: where it lies in shared bytes, or else where it is
  // appended. Room must have been made for it. The flag is clear.
  TextRef Place(std::string_view text) noexcept {
    if (!text.empty() && text.size() < TextRef::kLongLength) {
      const std::less<const char*> before;
      for (std::size_t i = 0; i < m_sharedCount; ++i) {
        const char* begin = m_sharedData[i];
        if (before(text.data(), begin) ||
            before(begin + m_shared[i]->size(), text.data() + text.size())) {
          continue;
        }
        m_used += text.size();
        if (std::memchr(text.data(), 0, text.size()) != nullptr) m_sharedZeroBytes = true;
        return TextRef::At(static_cast<unsigned>(i + 1),
                           static_cast<std::uint64_t>(text.data() - begin), text.size());
      }
    }
    return Append(text);
  }
  // The word of the text that `ref` names in `from`: where the store shares
  // the bytes it lies in with `from`, found without reading the text; else
  // it is appended. Room must have been made for it. The flag is clear.
  TextRef PlaceFrom(const TextStore& from, TextRef ref) noexcept {
    if (ref.Block() != 0 && !ref.Long() && ref.ShortLength() != 0) {
      const char* const data = from.m_sharedData[ref.Block() - 1];
      for (std::size_t i = 0; i < m_sharedCount; ++i) {
        if (m_sharedData[i] != data) continue;
        m_used += ref.ShortLength();
        m_sharedZeroBytes = m_sharedZeroBytes || from.m_sharedZeroBytes;
        return TextRef::At(static_cast<unsigned>(i + 1), ref.Place(), ref.ShortLength());
      }
    }
    return Append(from.View(ref));
  }
  // Copies `text` into the own bytes. Room must have been made for it.
  TextRef Append(std::string_view text) noexcept {
    const std::size_t footprint = TextRef::Footprint(text.size());
    ZOFRIN_ASSERT(m_own.capacity() - m_own.size() >= footprint);
    const TextRef ref = TextRef::At(0, m_own.size(), text.size());
    if (ref.Long()) {
      const std::uint64_t length = text.size();
      const char* const bytes = reinterpret_cast<const char*>(&length);
      m_own.insert(m_own.end(), bytes, bytes + TextRef::kLengthBytes);
    }
    m_own.insert(m_own.end(), text.begin(), text.end());
    if (!m_ownZeroBytes && !text.empty() && std::memchr(text.data(), 0, text.size()) != nullptr) {
      m_ownZeroBytes = true;
    }
    m_used += footprint;
    return ref;
  }

  // Where the text begins, or for a long text its length: for prefetching.
  const char* At(TextRef ref) const {
    const unsigned block = ref.Block();
    return (block == 0 ? m_own.data() : m_sharedData[block - 1]) + ref.Place();
  }
  std::size_t Length(TextRef ref) const { return View(ref).size(); }
  std::string_view View(TextRef ref) const { return TextAt(At(ref), ref); }
  TextBase Base() const {
    TextBase base;
    base.base[0] = m_own.data();
    for (std::size_t i = 0; i < m_sharedCount; ++i) base.base[i + 1] = m_sharedData[i];
    return base;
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

  // Notes that the text `ref` names is no longer used.
  void Release(TextRef ref) noexcept { m_used -= TextRef::Footprint(Length(ref)); }
  // Bytes of text in use (long texts with their length), and bytes held in
  // all.
  std::size_t Used() const { return m_used; }
  std::size_t Size() const { return m_sharedSize + m_own.size(); }
  // Bytes of the store's own, used or not.
  std::size_t OwnSize() const { return m_own.size(); }

  // Copies the texts in use into bytes of the store's own, letting shared
  // bytes go, when half or more of the bytes held, and at least
  // kCompactMinimum, are no longer used. `forEachText(move)` calls
  // move(ref) with a reference to the word of every text in use, which then
  // names its new place and keeps its flag. Compacting only saves memory:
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
    forEachText([&](TextRef& ref) {
      const bool flag = ref.Flag();
      ref = fresh.Append(View(ref));
      ref.SetFlag(flag);
    });
    *this = std::move(fresh);
  }

  // Whether a text placed in the store, used or not, has a zero byte.
  bool MayHoldZeroBytes() const { return m_sharedZeroBytes || m_ownZeroBytes; }

  void Clear() noexcept { *this = TextStore(); }

 private:
  // Own bytes past the places a word can name cannot be made.
  void CheckPlaces(std::size_t bytes) const {
    if (bytes > TextRef::kMaxPlace + 1 - m_own.size()) throw std::length_error("text");
  }

  std::array<SharedBytes, kMaxShared> m_shared;
  std::array<const char*, kMaxShared> m_sharedData{};  // m_shared[i]->data()
  std::size_t m_sharedCount = 0;
  std::size_t m_sharedSize = 0;
  std::vector<char> m_own;
  std::size_t m_used = 0;
  bool m_sharedZeroBytes = false;
  bool m_ownZeroBytes = false;
};

}  // namespace zofrin
