/*
 * Reads and writes the address list format. Parsing hands each entry to an AddressSet, writing
 * walks the set into a count and length-prefixed strings, and disk access goes through
 * ReadWholeFile, FileUpdate or SaveFileBytes. Every outcome is folded into a ListFileError whose
 * kind tells whether the fault came from opening, reading, the format or memory. ReadListFile and
 * ListFileUpdate::Read move the file's bytes into a shared string, so the set keeps views into
 * them rather than copies. ListFileUpdate holds one FileUpdate from Read to Write, and Read must
 * come first since it sets the path Write reports.
 */
#include "address/list_file.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

#include "address/codepage.h"
#include "address/file_io.h"
#include "resources/texts.h"

namespace zofrin {

namespace list_file_detail {
std::string WideToCodePage(std::string_view bytes) {
  // Each pair of bytes forms one little-endian UTF-16 unit, so bytes 41 00 give 0x0041. An odd
  // trailing byte is dropped by the halving.
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return Utf16ToCp1252(units);
}
}  // namespace list_file_detail

std::string ListFileError::Message(bool writing) const {
  switch (kind) {
    case Kind::kNone: return FileErrorText(FileErrorCause::kNone, path);
    // Both malformed-data kinds are shown as a file of the wrong format.
    case Kind::kEndOfData:
    case Kind::kWideMarkTwice: return texts::kUnexpectedFileFormat;
    case Kind::kOpen:
    case Kind::kIo: return FileErrorText(cause, path);
    case Kind::kOutOfMemory:
      return writing ? texts::kFailedToSaveDocument : texts::kFailedToOpenDocument;
  }
  return texts::kUnexpectedFileFormat;
}

std::string ListFileError::RecoveryMessage() const {
  switch (recovery.what) {
    case Recovery::kNone: return {};
    case Recovery::kFinished: return FormatText(texts::kInterruptedSaveFinished, path);
    case Recovery::kUndone: return FormatText(texts::kInterruptedSaveUndone, path);
    case Recovery::kKept: {
      std::string text = FormatText(texts::kInterruptedSaveKept, path);
      // The "%2" left in the formatted text, searched from the end, is replaced by where the
      // journal was set aside. A text without one is returned as formatted.
      const auto at = text.rfind("%2");
      if (at != std::string::npos) text.replace(at, 2, recovery.keptAs);
      return text;
    }
  }
  return {};
}

std::size_t AnnouncedCount(std::string_view bytes, std::size_t smallestEntry) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 2) return 0;
  // The count is 16-bit little-endian, and 0xFFFF marks a 32-bit count in the next four bytes.
  // Bytes too short for either announce 0.
  std::size_t count = p[0] | (p[1] << 8);
  if (count == 0xFFFF) {
    if (bytes.size() < 6) return 0;
    count = p[2] | (p[3] << 8) | (p[4] << 16) | (std::size_t(p[5]) << 24);
  }
  // Capping by what the bytes can hold keeps a forged count from reserving huge room. For example,
  // 100 bytes with a smallestEntry of 4 announce at most 25 entries.
  return std::min(count, bytes.size() / smallestEntry);
}

namespace {

// Room for the announced entries, as far as the bytes can hold them, and
// for their text when it is copied (`textBytes`).
ListFileError::Kind StoreListBytes(std::string_view bytes, AddressSet& set, std::size_t textBytes) {
  if (bytes.size() >= 2) set.Reserve(set.Count() + AnnouncedCount(bytes, 4), textBytes);
  // Each entry waits a few entries in `ahead` while its index slot is
  // prefetched. Views into `bytes` stay valid that long; a wide string is
  // converted into a buffer that the next one reuses, so it is stored at once.
  using Entry = std::pair<AddressSet::Probe, std::string_view>;
  auto store = [&](const Entry& entry) { set.StoreProbed(entry.first, entry.second); };
  ProbeWalk<decltype(store), Entry> walk(store);
  const ListFileError::Kind kind =
      ParseListBytes(bytes, [&](std::string_view key, std::string_view value) {
        // A wide string's text lives in the parser's reused buffer and cannot wait in the walk.
        // The entries still waiting are stored first, keeping file order, and then this one is
        // stored at once.
        if (!LiesIn(bytes, key) || !LiesIn(bytes, value)) {
          walk.Finish();
          set.Store(key, value);
          return;
        }
        walk.Visit(Entry(AddressSet::ProbeOf(key), value), set);
      });
  // The entries still waiting are stored even when parsing stopped at a malformed entry, so all
  // entries before it stay in the set.
  walk.Finish();
  return kind;
}

}  // namespace

ListFileError::Kind ReadListBytes(std::string_view bytes, AddressSet& set) {
  // When texts are copied, the whole file size bounds their text bytes.
  return StoreListBytes(bytes, set, bytes.size());
}

ListFileError::Kind ReadListBytes(const SharedBytes& bytes, AddressSet& set) {
  set.ShareBytes(bytes);
  // The set shares the bytes, so no room for copied text is reserved.
  return StoreListBytes(*bytes, set, 0);
}

ListFileError ReadListFileBytes(const std::string& path, std::string& bytes) {
  ListFileError error;
  error.path = path;
  bool opened = false;
  try {
    error.cause = ReadWholeFile(path, bytes, &opened, &error.recovery, &error.identity);
  } catch (const std::length_error&) {
    // A file too large for a std::string is reported as running out of memory, as the header
    // promises.
    throw std::bad_alloc();
  }
  if (error.cause != FileErrorCause::kNone) {
    // Whether the file was opened decides between kIo and kOpen.
    error.kind = opened ? ListFileError::Kind::kIo : ListFileError::Kind::kOpen;
  }
  return error;
}

ListFileError ReadListFile(const std::string& path, AddressSet& set) {
  return ReadListFileBytes(path, [&](std::string& bytes) {
    return ReadListBytes(std::make_shared<const std::string>(std::move(bytes)), set);
  });
}

void AppendListCount(std::string& out, std::size_t count) {
  // A count of 0xFFFF would read as the mark, so it and larger counts are written as FF FF and
  // four bytes. For example, 70000 becomes FF FF 70 11 01 00.
  if (count < 0xFFFF) {
    out += static_cast<char>(count & 0xFF);
    out += static_cast<char>(count >> 8);
  } else {
    out += "\xFF\xFF";
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((count >> shift) & 0xFF);
  }
}

char* PutListString(char* out, std::string_view text) {
  const std::size_t length = text.size();
  // From 0xFFFE on, the 16-bit form would collide with the wide mark or the 32-bit mark, so such
  // lengths take FF FF FF and four bytes. For example, a length of 300 becomes FF 2C 01.
  if (length < 255) {
    *out++ = static_cast<char>(length);
  } else if (length < 0xFFFE) {
    *out++ = '\xFF';
    *out++ = static_cast<char>(length & 0xFF);
    *out++ = static_cast<char>(length >> 8);
  } else {
    *out++ = '\xFF';
    *out++ = '\xFF';
    *out++ = '\xFF';
    for (int shift = 0; shift < 32; shift += 8)
      *out++ = static_cast<char>((length >> shift) & 0xFF);
  }
  // An empty text is not copied, as its data pointer may be null.
  if (length != 0) std::memcpy(out, text.data(), length);
  return out + length;
}

void AppendListString(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  // ListStringSize picks the same prefix width as PutListString, so the string is grown once and
  // written in place.
  out.resize(at + ListStringSize(text.size()));
  PutListString(out.data() + at, text);
}

std::string WriteListBytes(const AddressSet& set) {
  std::string out;
  // Enumerating the set costs as much as writing it, so the text size comes
  // from the set's own tally.
  out.reserve(ListBytesBound(set.Count(), set.TextBytes()));
  AppendListCount(out, set.Count());
  set.ForEach([&](std::string_view key, std::string_view value) {
    AppendListString(out, key);
    AppendListString(out, value);
  });
  return out;
}

ListFileError ListFileUpdate::Read(const std::string& path, AddressSet& set, bool makeMissing) {
  m_path = path;
  ListFileError error;
  error.path = path;
  try {
    std::string bytes;
    // A missing list made by makeMissing reads as no bytes, which is an empty list and is not
    // parsed.
    error.cause = m_file.Open(path, makeMissing, &bytes, &error.recovery);
    if (error.cause != FileErrorCause::kNone) {
      error.kind = ListFileError::Kind::kOpen;
    } else if (!bytes.empty()) {
      error.kind = ReadListBytes(std::make_shared<const std::string>(std::move(bytes)), set);
    }
  } catch (const std::bad_alloc&) {
    error.kind = ListFileError::Kind::kOutOfMemory;
  } catch (const std::length_error&) {
    error.kind = ListFileError::Kind::kOutOfMemory;
  }
  return error;
}

ListFileError ListFileUpdate::Write(const AddressSet& set) {
  ListFileError error;
  error.path = m_path;
  try {
    const std::string bytes = WriteListBytes(set);
    // The lock taken by Read is still held, so no other program of ours saved in between.
    error.cause = m_file.Save(bytes);
    if (error.cause != FileErrorCause::kNone) error.kind = ListFileError::Kind::kIo;
  } catch (const std::bad_alloc&) {
    error.kind = ListFileError::Kind::kOutOfMemory;
  }
  return error;
}

ListFileError WriteListFile(const std::string& path, const AddressSet& set) {
  ListFileError error;
  error.path = path;
  try {
    const std::string bytes = WriteListBytes(set);
    // Without an expected identity, the save replaces whatever file is at the path.
    error.cause = SaveFileBytes(path, bytes);
    if (error.cause != FileErrorCause::kNone) error.kind = ListFileError::Kind::kIo;
  } catch (const std::bad_alloc&) {
    error.kind = ListFileError::Kind::kOutOfMemory;
  }
  return error;
}

}  // namespace zofrin
