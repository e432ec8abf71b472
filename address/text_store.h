// The bytes behind the texts of an address set or a sorted list, each text
// found by its offset. A store may share bytes that never change with other
// stores: a list file's bytes, read once, then hold the texts of a set and
// of a list at once, and no text is copied. Texts lying elsewhere are copied
// into bytes of the store's own, which follow the shared ones: an offset
// below the shared size lies in the shared bytes.
#pragma once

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

// Where the texts of a store lie, for reading many of them without the store
// itself (the sort of a list's items does): plain bytes are all "shared".
struct TextBase {
  const char* shared = nullptr;
  std::uint64_t sharedSize = UINT64_MAX;
  const char* own = nullptr;

  const char* At(std::uint64_t offset) const {
    return offset < sharedSize ? shared + offset : own + (offset - sharedSize);
  }
  std::string_view View(std::uint64_t offset, std::size_t length) const {
    return {At(offset), length};
  }
};

class TextStore {
 public:
  // From now on texts lying in `bytes` are kept there rather than copied.
  // Only an empty store starts sharing; one that holds text goes on copying.
  void Share(SharedBytes bytes) {
    if (Size() != 0 || !bytes) return;
    m_sharedSize = bytes->size();
    m_shared = std::move(bytes);
  }

  // Room for `bytes` more bytes of own text, so that placing that much
  // cannot fail; growing geometrically.
  void MakeRoom(std::size_t bytes) { zofrin::MakeRoom(m_own, bytes); }
  void Reserve(std::size_t bytes) { m_own.reserve(m_own.size() + bytes); }

  // The offset of `text`: where it lies in the shared bytes, or else where
  // it is appended. With room made for it first, this cannot fail.
  std::uint64_t Place(std::string_view text) {
    if (!text.empty() && m_shared && Shares(text)) {
      m_used += text.size();
      if (std::memchr(text.data(), 0, text.size()) != nullptr) m_sharedZeroBytes = true;
      return static_cast<std::uint64_t>(text.data() - m_shared->data());
    }
    return Append(text);
  }
  std::uint64_t Append(std::string_view text) {
    const std::uint64_t offset = Size();
    m_own.insert(m_own.end(), text.begin(), text.end());
    m_used += text.size();
    return offset;
  }

  const char* At(std::uint64_t offset) const { return Base().At(offset); }
  std::string_view View(std::uint64_t offset, std::size_t length) const {
    return {At(offset), length};
  }
  TextBase Base() const {
    return {m_shared ? m_shared->data() : nullptr, m_sharedSize, m_own.data()};
  }
  // The own bytes at `offset`, to be written over; null where the offset
  // lies in the shared bytes, which never change.
  char* Writable(std::uint64_t offset) {
    return offset < m_sharedSize ? nullptr : m_own.data() + (offset - m_sharedSize);
  }

  // Notes that `bytes` bytes of text are no longer used.
  void Release(std::size_t bytes) noexcept { m_used -= bytes; }
  // Bytes of text in use, and bytes held in all.
  std::size_t Used() const { return m_used; }
  std::size_t Size() const { return m_sharedSize + m_own.size(); }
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
  bool Shares(std::string_view text) const {
    const std::less<const char*> before;
    const char* begin = m_shared->data();
    return !before(text.data(), begin) &&
           !before(begin + m_sharedSize, text.data() + text.size());
  }

  SharedBytes m_shared;
  std::uint64_t m_sharedSize = 0;
  std::vector<char> m_own;
  std::size_t m_used = 0;
  bool m_sharedZeroBytes = false;
};

}  // namespace zofrin
