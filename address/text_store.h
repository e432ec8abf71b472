// The bytes behind the texts of an address set or a sorted list, each text
// found by its offset. A store may share bytes that never change with other
// stores: a list file's bytes, read once, then hold the texts of a set and
// of a list at once, and the lists and sets made from them by the set
// operations keep their texts there too. Texts lying elsewhere are copied
// into bytes of the store's own.
//
// An offset's top two bits tell where it lies: 0 in the own bytes, 1 to 3
// in one of up to three blocks of shared bytes; the other bits give the
// place within.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "address/make_room.h"

namespace zofrin {

using SharedBytes = std::shared_ptr<const std::string>;

// Where the texts of a store lie, for reading many of them without the
// store itself (the sort of a list's items does). For plain bytes at `text`
// only base[0] is set, to `text`.
struct TextBase {
  static constexpr unsigned kTagShift = 62;
  static constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kTagShift) - 1;

  // The own bytes, then the shared blocks.
  std::array<const char*, 4> base{};

  const char* At(std::uint64_t offset) const {
    return base[offset >> kTagShift] + (offset & kPlaceMask);
  }
  std::string_view View(std::uint64_t offset, std::size_t length) const {
    return {At(offset), length};
  }
};

class TextStore {
 public:
  static constexpr std::size_t kMaxShared = 3;

  // From now on texts lying in `bytes` are kept there rather than copied,
  // as long as there is room for another block of shared bytes.
  void Share(SharedBytes bytes) {
    if (!bytes || bytes->empty() || m_sharedCount == kMaxShared) return;
    for (std::size_t i = 0; i < m_sharedCount; ++i) {
      if (m_shared[i] == bytes) return;
    }
    m_sharedSize += bytes->size();
    m_sharedData[m_sharedCount] = bytes->data();
    m_shared[m_sharedCount++] = std::move(bytes);
  }
  // The same for every block of shared bytes of `other`.
  void ShareWith(const TextStore& other) {
    for (std::size_t i = 0; i < other.m_sharedCount; ++i) Share(other.m_shared[i]);
  }

  // Room for `bytes` more bytes of own text, so that placing that much
  // cannot fail; growing geometrically.
  void MakeRoom(std::size_t bytes) { zofrin::MakeRoom(m_own, bytes); }
  void Reserve(std::size_t bytes) { m_own.reserve(m_own.size() + bytes); }

  // The offset of `text`: where it lies in shared bytes, or else where it is
  // appended. With room made for it first, this cannot fail.
  std::uint64_t Place(std::string_view text) {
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
        return (std::uint64_t{i + 1} << TextBase::kTagShift) |
               static_cast<std::uint64_t>(text.data() - begin);
      }
    }
    return Append(text);
  }
  // The offset of the text that lies at `offset` in `from`, `length` bytes
  // long: where the store shares the bytes it lies in with `from`, found
  // without reading the text; else it is appended. With room made for it
  // first, this cannot fail.
  std::uint64_t PlaceFrom(const TextStore& from, std::uint64_t offset, std::size_t length) {
    const std::uint64_t tag = offset >> TextBase::kTagShift;
    if (tag != 0 && length != 0) {
      const char* const data = from.m_sharedData[tag - 1];
      for (std::size_t i = 0; i < m_sharedCount; ++i) {
        if (m_sharedData[i] != data) continue;
        m_used += length;
        m_sharedZeroBytes = m_sharedZeroBytes || from.m_sharedZeroBytes;
        return (std::uint64_t{i + 1} << TextBase::kTagShift) | (offset & TextBase::kPlaceMask);
      }
    }
    return Append(from.View(offset, length));
  }
  std::uint64_t Append(std::string_view text) {
    const std::uint64_t offset = m_own.size();
    m_own.insert(m_own.end(), text.begin(), text.end());
    m_used += text.size();
    return offset;
  }

  const char* At(std::uint64_t offset) const {
    const std::uint64_t tag = offset >> TextBase::kTagShift;
    return (tag == 0 ? m_own.data() : m_sharedData[tag - 1]) + (offset & TextBase::kPlaceMask);
  }
  std::string_view View(std::uint64_t offset, std::size_t length) const {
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
  char* Writable(std::uint64_t offset) {
    return (offset >> TextBase::kTagShift) != 0 ? nullptr : m_own.data() + offset;
  }

  // Notes that `bytes` bytes of text are no longer used.
  void Release(std::size_t bytes) noexcept { m_used -= bytes; }
  // Bytes of text in use, and bytes held in all.
  std::size_t Used() const { return m_used; }
  std::size_t Size() const { return m_sharedSize + m_own.size(); }
  // Bytes of the store's own, used or not.
  std::size_t OwnSize() const { return m_own.size(); }
  // Whether half or more of the bytes held, and at least `minimum`, are no
  // longer used: time to copy the texts in use into a fresh store.
  bool Wasteful(std::size_t minimum) const {
    const std::size_t unused = Size() - m_used;
    return unused >= minimum && unused >= Size() / 2;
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
