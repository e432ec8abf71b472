// The address list file (*.lse): a count, then each key and value as a
// length-prefixed string, little-endian, no header. The reader also takes
// the UTF-16 strings older writers produced.
#pragma once

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "address/address_set.h"
#include "address/file_error.h"
#include "address/file_io.h"

namespace zofrin {

struct ListFileError {
  enum class Kind {
    kNone,
    kEndOfData,      // a count, length or string reaches beyond the last byte
    kWideMarkTwice,  // a wide string whose length prefix is another wide mark
    kOpen,           // the file could not be opened (cause says why)
    kIo,             // reading or writing failed once the file was open
    kOutOfMemory,
  };
  Kind kind = Kind::kNone;
  FileErrorCause cause = FileErrorCause::kNone;
  std::string path;
  // A rewrite of the file that was cut short and put right on opening it.
  RecoveryReport recovery;
  // The file read, as it was read.
  FileIdentity identity;

  bool Ok() const { return kind == Kind::kNone; }
  // The text a user is shown, as the desktop program shows it.
  std::string Message(bool writing = false) const;
  // What a user is told when opening the file put right a rewrite of it
  // that was cut short, or an empty text.
  std::string RecoveryMessage() const;
};

// Calls entry(key, value) for each entry in file order. Fails before
// anything is allocated for a count or length that reaches past the end.
template <class Entry>
ListFileError::Kind ParseListBytes(std::string_view bytes, Entry&& entry);

// Whether `text`, as ParseListBytes hands it over, is a view into `bytes`
// (an empty text counts as one); a wide string's text is converted and
// lies elsewhere, valid only during the call.
inline bool LiesIn(std::string_view bytes, std::string_view text) {
  const std::less<const char*> before;
  return text.empty() || (!before(text.data(), bytes.data()) &&
                          !before(bytes.data() + bytes.size(), text.data() + text.size()));
}

// The number of entries a list file's bytes announce, as far as the bytes
// can hold them (each entry takes at least `smallestEntry` bytes): a size
// to reserve room for.
std::size_t AnnouncedCount(std::string_view bytes, std::size_t smallestEntry);

// The one way a list file is read: opens the file at `path` and reads all
// its bytes into `bytes` (replacing them). Fails with kOpen when the file
// cannot be opened and kIo when reading it fails; running out of memory
// throws std::bad_alloc, and only once the file is open.
ListFileError ReadListFileBytes(const std::string& path, std::string& bytes);

// Reads the file at `path` as above and hands its bytes, a std::string that
// read may take, to read(bytes), which answers how reading them went; a
// file of no bytes at all is an empty list and not handed over. A file that
// cannot be opened or read, and running out of memory, end in the error
// they make.
template <class Read>
ListFileError ReadListFileBytes(const std::string& path, Read&& read);

// Stores every entry of `bytes` into `set`, which is not cleared first.
ListFileError::Kind ReadListBytes(std::string_view bytes, AddressSet& set);
// The same, keeping the keys and values in `bytes` rather than copying them
// (see AddressSet::ShareBytes).
ListFileError::Kind ReadListBytes(const SharedBytes& bytes, AddressSet& set);
// Reads the file at `path` into `set` (not cleared first), which keeps its
// texts in the file's bytes.
ListFileError ReadListFile(const std::string& path, AddressSet& set);

// The pieces of the file format: the entry count, and a length-prefixed
// string.
void AppendListCount(std::string& out, std::size_t count);
void AppendListString(std::string& out, std::string_view text);
// The bytes a length-prefixed string of `length` bytes takes.
constexpr std::size_t ListStringSize(std::size_t length) {
  return (length < 255 ? 1 : length < 0xFFFE ? 3 : 7) + length;
}
// Writes `text` length-prefixed at `out`, which has room for it; answers
// where it ends.
char* PutListString(char* out, std::string_view text);
// Room enough for the bytes of a list file of `count` entries whose keys
// and values hold `textBytes` bytes in all: six bytes of count, and at most
// seven of length before each key and each value.
constexpr std::size_t ListBytesBound(std::size_t count, std::size_t textBytes) {
  return 6 + 14 * count + textBytes;
}

// A list file read and held for a change, so that no other program of ours
// reads or saves it between the reading and the writing (see FileUpdate).
class ListFileUpdate {
 public:
  // Reads the list at `path` into `set` (not cleared first). With
  // `makeMissing`, a list that is not there is an empty one.
  ListFileError Read(const std::string& path, AddressSet& set, bool makeMissing);
  // Saves `set` over the list read.
  ListFileError Write(const AddressSet& set);

 private:
  FileUpdate m_file;
  std::string m_path;
};

// The file bytes of `set`.
std::string WriteListBytes(const AddressSet& set);
// Writes `set` to `path`, replacing an old file only once the new one is
// whole on disk.
ListFileError WriteListFile(const std::string& path, const AddressSet& set);

template <class Read>
ListFileError ReadListFileBytes(const std::string& path, Read&& read) {
  ListFileError error;
  error.path = path;
  try {
    std::string bytes;
    error = ReadListFileBytes(path, bytes);
    if (error.Ok() && !bytes.empty()) error.kind = read(bytes);
  } catch (const std::bad_alloc&) {
    error.kind = ListFileError::Kind::kOutOfMemory;
  } catch (const std::length_error&) {
    error.kind = ListFileError::Kind::kOutOfMemory;
  }
  return error;
}

// Helpers of the parser, exposed for it being a template.
namespace list_file_detail {
std::string WideToCodePage(std::string_view littleEndianUtf16);
}

template <class Entry>
ListFileError::Kind ParseListBytes(std::string_view bytes, Entry&& entry) {
  using Kind = ListFileError::Kind;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t pos = 0;
  const std::size_t size = bytes.size();
  auto u16 = [&](std::uint32_t& out) {
    if (size - pos < 2) return false;
    out = p[pos] | (p[pos + 1] << 8);
    pos += 2;
    return true;
  };
  auto u32 = [&](std::uint32_t& out) {
    if (size - pos < 4) return false;
    out = p[pos] | (p[pos + 1] << 8) | (p[pos + 2] << 16) | (std::uint32_t(p[pos + 3]) << 24);
    pos += 4;
    return true;
  };
  // Reads a length prefix; `wide` is set by a wide mark before it.
  auto length = [&](std::uint64_t& out, bool& wide) -> Kind {
    wide = false;
    for (;;) {
      if (pos >= size) return Kind::kEndOfData;
      const unsigned char first = p[pos++];
      if (first < 0xFF) {
        out = first;
        return Kind::kNone;
      }
      std::uint32_t word;
      if (!u16(word)) return Kind::kEndOfData;
      if (word == 0xFFFE) {
        if (wide) return Kind::kWideMarkTwice;
        wide = true;
        continue;
      }
      if (word < 0xFFFF) {
        out = word;
        return Kind::kNone;
      }
      std::uint32_t dword;
      if (!u32(dword)) return Kind::kEndOfData;
      out = dword;
      return Kind::kNone;
    }
  };
  std::string wideKey;
  std::string wideValue;
  auto string = [&](std::string_view& out, std::string& wideBuffer) -> Kind {
    std::uint64_t count;
    bool wide;
    if (const Kind kind = length(count, wide); kind != Kind::kNone) return kind;
    const std::uint64_t byteCount = wide ? 2 * count : count;
    if (size - pos < byteCount) return Kind::kEndOfData;
    out = bytes.substr(pos, byteCount);
    pos += byteCount;
    if (wide) {
      wideBuffer = list_file_detail::WideToCodePage(out);
      out = wideBuffer;
    }
    return Kind::kNone;
  };

  std::uint32_t count;
  if (!u16(count)) return Kind::kEndOfData;
  if (count == 0xFFFF && !u32(count)) return Kind::kEndOfData;
  // Every entry takes at least two bytes: a count beyond that cannot be met.
  if (count > (size - pos) / 2) return Kind::kEndOfData;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string_view key, value;
    if (const Kind kind = string(key, wideKey); kind != Kind::kNone) return kind;
    if (const Kind kind = string(value, wideValue); kind != Kind::kNone) return kind;
    entry(key, value);
  }
  return Kind::kNone;
}

}  // namespace zofrin
