/*
 * Decides what a file or a buffer of bytes holds from its first kHeadSize bytes, and for compound
 * files from its name too, then hands it to the reader of that kind: plain or UTF-16/UTF-32 text
 * here, and archives, mail and PDF elsewhere. DocumentReader::Read opens a path, or walks a folder
 * as a Maildir with one file per message. ReadBytes goes through ReadSource, which reads the head
 * first and then gives the chosen reader a HeadSource that replays the head before the rest, so no
 * byte is lost to the sniffing. Text reaches the sink through TextOut, which buffers it and begins
 * the sink's entry only when there is text to flush. One Context per call carries the limits, the
 * stop check, the problems reported and the running total of expanded bytes shared by every nested
 * read.
 */
#include "readers/document_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include "address/codepage.h"
#include "address/file_text.h"
#include "readers/reader_context.h"

namespace zofrin {
namespace readers {
namespace {

// Written in place of a UTF-16 high surrogate that no low surrogate follows.
constexpr char kMissing = ' ';

// substr clamps to the text, so a head shorter than the prefix compares unequal instead of
// failing.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Only the text is lowered, so the suffix must be given in lower case: "REPORT.DOCX" matches
// ".docx", but a suffix ".DOCX" would match nothing.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  return std::equal(text.begin(), text.end(), suffix.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

// Mail begins with header fields: a name of printable characters and a
// colon, or a folded line that goes on with the one before. At least two of
// the fields every mail has must be there, and nothing else before the
// blank line that ends them (or the end of what was looked at).
bool LooksLikeHeaders(std::string_view text) {
  // Names are compared after lowering, so "Subject" and "SUBJECT" both count.
  static constexpr std::array<std::string_view, 12> kKnown = {
      "from",       "to",           "subject",      "date",     "received", "return-path",
      "message-id", "mime-version", "delivered-to", "reply-to", "cc",       "content-type"};
  // This counts lines, not distinct names: two "To:" lines give 2 and are enough on their own.
  int known = 0;
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;  // cut off by the end of the head
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    // Lines ended by CRLF are judged like those ended by LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return known >= 2;
    // A folded line goes on with the field before it, so as the very first line it cannot be mail.
    if (line[0] == ' ' || line[0] == '\t') {
      if (first) return false;
      continue;
    }
    const std::size_t colon = line.find(':');
    // A line with no colon, or one that starts with a colon, is not a field, and one such line
    // rejects the whole head.
    if (colon == 0 || colon == std::string_view::npos) return false;
    std::string name;
    for (char c : line.substr(0, colon)) {
      // Any control character, space or byte above '~' in the name rejects the head: "Dear John:
      // hi" fails at the space.
      if (c <= ' ' || c > '~') return false;
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (std::find(kKnown.begin(), kKnown.end(), name) != kKnown.end()) ++known;
    first = false;
  }
  // Reached when the head ran out before a blank line; the fields read so far decide.
  return known >= 2;
}

// UTF-16 without a byte-order mark: text of mostly Latin letters has a zero
// byte in every other place, and only there.
Kind SniffUtf16(std::string_view head) {
  // An odd last byte is dropped, and fewer than four pairs is too little to judge.
  const std::size_t pairs = std::min(head.size(), kHeadSize) / 2;
  if (pairs < 4) return Kind::kPlain;
  std::size_t low = 0, high = 0;  // pairs that look like little- or big-endian
  for (std::size_t i = 0; i < pairs; ++i) {
    const bool zeroFirst = head[2 * i] == 0, zeroSecond = head[2 * i + 1] == 0;
    if (!zeroFirst && zeroSecond) ++low;
    if (zeroFirst && !zeroSecond) ++high;
  }
  // Nine in ten pairs must agree: of 100 pairs, 90 little-endian ones give 900 >= 900.
  // Little-endian is tested first.
  if (low * 10 >= pairs * 9) return Kind::kUtf16Le;
  if (high * 10 >= pairs * 9) return Kind::kUtf16Be;
  return Kind::kPlain;
}

}  // namespace

// The order of the tests matters. Fixed signatures come first, then the four-byte UTF-32 marks
// before the two-byte UTF-16 ones they begin with (FF FE 00 00 also starts with FF FE), and only
// then the guesses from zero bytes and header lines.
Kind Sniff(std::string_view head, std::string_view name) {
  using namespace std::string_view_literals;
  // A PDF begins with its marker; text that only mentions one stays text.
  if (StartsWith(head, "%PDF-")) return Kind::kPdf;
  // Either of the two zip record signatures at the very start makes a zip.
  if (StartsWith(head, "PK\x03\x04"sv) || StartsWith(head, "PK\x05\x06"sv)) return Kind::kZip;
  // Each test needs enough head for what it reads: ten bytes for the one checked at offsets 3 to
  // 9, and 262 for the "ustar" mark at offset 257, so a shorter head never indexes past its end.
  if (StartsWith(head, "\x1F\x8B\x08"sv) ||
      StartsWith(head,
                 "\xFD"
                 "7zXZ\x00"sv) ||
      StartsWith(head, "\x28\xB5\x2F\xFD"sv) ||
      (head.size() >= 10 && StartsWith(head, "BZh"sv) && head[3] >= '1' && head[3] <= '9' &&
       head.substr(4, 6) == "\x31\x41\x59\x26\x53\x59"sv) ||
      (head.size() >= 262 && head.substr(257, 5) == "ustar"sv)) {
    return Kind::kCompressed;
  }
  // A compound file is reported as locked only when its name ends in one of the newer extensions,
  // matched without regard to case.
  if (StartsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) {
    // Office documents saved with a password are compound files; so are
    // the old formats, which stay plain.
    for (std::string_view ext : {".docx"sv, ".xlsx"sv, ".pptx"sv, ".docm"sv, ".xlsm"sv}) {
      if (EndsWithNoCase(name, ext)) return Kind::kCompound;
    }
    return Kind::kPlain;
  }
  if (StartsWith(head, "\x00\x00\xFE\xFF"sv)) return Kind::kUtf32Be;
  if (StartsWith(head, "\xFF\xFE\x00\x00"sv)) return Kind::kUtf32Le;
  if (StartsWith(head, "\xFF\xFE"sv)) return Kind::kUtf16Le;
  if (StartsWith(head, "\xFE\xFF"sv)) return Kind::kUtf16Be;
  // With no byte-order mark but a zero byte somewhere, the head is UTF-16 if the zeros fall in
  // alternate places. Otherwise it is plain, and ReadPlain drops what follows each zero in its
  // block.
  if (std::memchr(head.data(), 0, head.size()) != nullptr) return SniffUtf16(head);
  // An mbox starts with a "From " separator line. The header test begins on the line after it, and
  // a head with no newline at all is not mbox.
  if (StartsWith(head, "From ")) {
    const std::size_t end = head.find('\n');
    if (end != std::string_view::npos && LooksLikeHeaders(head.substr(end + 1))) {
      return Kind::kMbox;
    }
  }
  if (LooksLikeHeaders(head)) return Kind::kMessage;
  return Kind::kPlain;
}

// Copies from the front of m_bytes and moves its start past them, so successive calls walk the
// view; a return of 0 means its end.
std::ptrdiff_t MemorySource::Read(char* buffer, std::size_t size) {
  const std::size_t n = std::min(size, m_bytes.size());
  if (n == 0) return 0;  // an empty text may have no bytes at all
  std::memcpy(buffer, m_bytes.data(), n);
  m_bytes.remove_prefix(n);
  return static_cast<std::ptrdiff_t>(n);
}

// The head bytes come first. Once they are spent, a failure seen while the head was read is
// returned as -1 instead of reading on, so readers get the good bytes before the error.
std::ptrdiff_t HeadSource::Read(char* buffer, std::size_t size) {
  if (m_head.empty()) return m_failedAfterHead ? -1 : m_rest.Read(buffer, size);
  const std::size_t n = std::min(size, m_head.size());
  std::memcpy(buffer, m_head.data(), n);
  m_head.remove_prefix(n);
  return static_cast<std::ptrdiff_t>(n);
}

// The total counts every member of the current file together and only grows, so once it passes
// maxExpanded, this call and every later one return false; m_givenUp keeps the problem to a single
// report. With a limit of 1 GiB, expanding 600 MiB and then 500 MiB fails on the second.
bool Context::Expand(std::size_t bytes, const std::string& name) {
  m_expanded += bytes;
  if (m_expanded <= m_limits.maxExpanded) return true;
  if (!m_givenUp) Problem(FileErrorCause::kTooLarge, name);
  m_givenUp = true;
  return false;
}

// The sink's entry is begun lazily, on the first flush with text, so a file that yields no text
// never appears in the sink.
void TextOut::Open() {
  if (m_open) return;
  m_context.Sink().Begin(m_name);
  m_open = true;
}

void TextOut::Flush() {
  if (m_buffer.empty()) return;
  Open();
  m_context.Sink().Text(m_buffer);
  m_buffer.clear();
}

// Bytes are appended unconverted. A flush happens only once the buffer reaches kTextReadSize, so
// one sink Text call may carry somewhat more than that.
void TextOut::Bytes(std::string_view codePage) {
  m_buffer.append(codePage);
  if (m_buffer.size() >= kTextReadSize) Flush();
}

void TextOut::CodePage(std::string_view text) {
  AppendCp1252AsScanText(m_buffer, text);
  if (m_buffer.size() >= kTextReadSize) Flush();
}

void TextOut::Utf8(std::string_view text) {
  AppendUtf8AsScanText(m_buffer, text);
  if (m_buffer.size() >= kTextReadSize) Flush();
}

void TextOut::CodePoint(char32_t cp) {
  m_buffer += CodePointToScanText(cp);
  if (m_buffer.size() >= kTextReadSize) Flush();
}

// The sink hears success only if the reader saw no failure and no stop was asked for. After End, a
// later write opens a new entry under the same name.
void TextOut::End(bool damaged) {
  Flush();
  if (!m_open) return;
  m_context.Sink().End(!damaged && !m_context.Stop());
  m_open = false;
}

// Reads the whole source into out. It returns false, with out partly filled, on a read failure
// (reported unless a stop was asked for), on passing maxInMemory, or on a stop. An empty source
// returns true with an empty out.
bool ReadWhole(Context& context, const std::string& name, ByteSource& in, std::string& out) {
  const std::size_t limit = context.Limits().maxInMemory;
  std::size_t size = 0;
  out.clear();
  for (;;) {
    // The buffer grows by doubling, aiming at 64 KiB free for each read, but never past limit + 1.
    // That one extra byte lets a source just over the limit be seen as such: with limit L and L
    // bytes read, one more byte makes size L + 1, and the file is too large.
    if (out.size() < size + 65536) {
      out.resize(std::min(limit + 1, std::max(size + 65536, out.size() * 2)));
    }
    const std::ptrdiff_t got = in.Read(out.data() + size, out.size() - size);
    if (got < 0) {
      if (!context.Stop()) context.Problem(FileErrorCause::kDamaged, name);
      return false;
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
    if (size > limit) {
      context.Problem(FileErrorCause::kTooLarge, name);
      return false;
    }
    if (context.Stop()) return false;
  }
  out.resize(size);
  return true;
}

// The input is cut into blocks of kTextBlockSize counted from the start of the file, however the
// reads split it. In each block, the bytes before its first zero byte are passed on and the rest
// of the block is dropped, and the next block starts afresh. A zero at offset 100 of the first
// block drops bytes 100 to the block's end, and text resumes at the second block.
void ReadPlain(Context& context, const std::string& name, ByteSource& in) {
  TextOut out(context, name);
  std::vector<char> buffer(kTextReadSize);
  std::uint64_t offset = 0;
  bool cut = false;  // the rest of the block after a zero byte is left out
  bool damaged = false;
  while (!context.Stop()) {
    const std::ptrdiff_t got = in.Read(buffer.data(), buffer.size());
    if (got < 0) {
      if (!context.Stop()) context.Problem(FileErrorCause::kDamaged, name);
      damaged = true;
      break;
    }
    if (got == 0) break;
    std::string_view piece(buffer.data(), static_cast<std::size_t>(got));
    while (!piece.empty()) {
      const std::size_t inBlock = offset % kTextBlockSize;
      if (inBlock == 0) cut = false;
      // A read that crosses a block boundary is split there, so the zero search never spans two
      // blocks.
      const std::size_t take = std::min(piece.size(), kTextBlockSize - inBlock);
      if (!cut) {
        const void* zero = std::memchr(piece.data(), 0, take);
        const std::size_t keep =
            zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - piece.data()) : take;
        out.Bytes(piece.substr(0, keep));
        cut = zero != nullptr;
      }
      offset += take;
      piece.remove_prefix(take);
    }
  }
  out.End(damaged);
}

// Units of 2 or 4 bytes are assembled from the buffer in the given byte order. The bytes of a unit
// split across reads are moved to the front and completed by the next read. At the end, a partial
// unit and a high surrogate still waiting are dropped.
void ReadUnicode(Context& context, const std::string& name, Kind kind, ByteSource& in) {
  const std::size_t unit = kind == Kind::kUtf32Le || kind == Kind::kUtf32Be ? 4 : 2;
  const bool big = kind == Kind::kUtf16Be || kind == Kind::kUtf32Be;
  TextOut out(context, name);
  std::vector<char> buffer(kTextReadSize);
  std::size_t kept = 0;  // bytes of an unfinished unit
  bool first = true;     // a byte-order mark is not text
  char16_t highSurrogate = 0;
  bool damaged = false;
  while (!context.Stop()) {
    const std::ptrdiff_t got = in.Read(buffer.data() + kept, buffer.size() - kept);
    if (got < 0) {
      if (!context.Stop()) context.Problem(FileErrorCause::kDamaged, name);
      damaged = true;
      break;
    }
    const std::size_t size = kept + static_cast<std::size_t>(got);
    std::size_t i = 0;
    for (; i + unit <= size; i += unit) {
      const auto* b = reinterpret_cast<const unsigned char*>(buffer.data() + i);
      char32_t value = 0;
      for (std::size_t k = 0; k < unit; ++k) {
        // Bytes are taken most significant first: for little-endian "41 00", k = 0 reads b[1] = 0
        // and k = 1 reads b[0] = 0x41, giving 0x0041.
        value = (value << 8) | b[big ? k : unit - 1 - k];
      }
      const bool wasFirst = first;
      first = false;
      // Only the very first unit may be a byte-order mark; a later FEFF is text.
      if (wasFirst && value == 0xFEFF) continue;
      // A high surrogate waits for its low one; a second high in a row sends kMissing for the
      // first.
      if (unit == 2 && value >= 0xD800 && value <= 0xDBFF) {
        if (highSurrogate) out.CodePoint(kMissing);
        highSurrogate = static_cast<char16_t>(value);
        continue;
      }
      if (unit == 2 && value >= 0xDC00 && value <= 0xDFFF && highSurrogate) {
        highSurrogate = 0;
        out.CodePoint(0x10000);  // outside the code page either way
        continue;
      }
      if (highSurrogate) {
        out.CodePoint(kMissing);
        highSurrogate = 0;
      }
      // A lone low surrogate, any surrogate value in UTF-32 and any value beyond U+10FFFF become
      // U+FFFD.
      out.CodePoint(value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ? 0xFFFD : value);
    }
    kept = size - i;
    std::memmove(buffer.data(), buffer.data() + i, kept);
    // The leftover bytes are handled before the end is noticed, so every whole unit of the last
    // read is written.
    if (got == 0) break;
  }
  out.End(damaged);
}

// Reads up to kHeadSize bytes, looping because a source may return fewer than asked, then sniffs
// them and gives the matching reader the head and the rest together. A failure before any byte
// makes the file damaged; a later failure is deferred through HeadSource.
void ReadSource(Context& context, const std::string& name, ByteSource& in, int depth) {
  if (context.Stop()) return;
  std::string head(kHeadSize, '\0');
  std::size_t have = 0;
  bool failed = false;  // what came before a failed read is read, then the failure
  while (have < head.size()) {
    const std::ptrdiff_t got = in.Read(head.data() + have, head.size() - have);
    if (got < 0) {
      if (have == 0) {
        if (!context.Stop()) context.Problem(FileErrorCause::kDamaged, name);
        return;
      }
      failed = true;
      break;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  head.resize(have);
  HeadSource all(head, in, failed);
  const Kind kind = Sniff(head, name);
  const bool container = kind == Kind::kZip || kind == Kind::kCompressed ||
                         kind == Kind::kMessage || kind == Kind::kMbox || kind == Kind::kPdf;
  // Only containers count toward maxDepth; text is still read at any depth.
  if (container && depth > context.Limits().maxDepth) {
    context.Problem(FileErrorCause::kTooDeep, name);
    return;
  }
  std::string whole;
  switch (kind) {
    case Kind::kPlain: return ReadPlain(context, name, all);
    case Kind::kUtf16Le:
    case Kind::kUtf16Be:
    case Kind::kUtf32Le:
    case Kind::kUtf32Be: return ReadUnicode(context, name, kind, all);
    // A compressed stream is handed over as a stream, not as bytes.
    case Kind::kCompressed: return ReadArchive(context, name, nullptr, {}, &all, depth);
    case Kind::kCompound: return context.Problem(FileErrorCause::kEncrypted, name);
    case Kind::kZip:
      // A zip is read from memory, where its directory can be found.
      if (ReadWhole(context, name, all, whole) && !whole.empty()) {
        ReadArchive(context, name, nullptr, whole, nullptr, depth);
      }
      return;
    case Kind::kMessage:
    case Kind::kMbox:
      if (ReadWhole(context, name, all, whole)) {
        ReadMailBytes(context, name, whole, kind == Kind::kMbox, depth);
      }
      return;
    case Kind::kPdf:
      if (ReadWhole(context, name, all, whole)) ReadPdf(context, name, nullptr, whole);
      return;
  }
}

namespace {

// The error_code overload turns a missing or unreadable path into false rather than an exception.
bool IsFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// A folder with a cur or a new subfolder counts as a Maildir.
bool IsMaildir(const std::filesystem::path& path) {
  return IsFolder(path / "cur") || IsFolder(path / "new");
}

class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : m_fd(fd) {}
  // Retries reads cut short by a signal; any other error gives -1, and end of file gives 0.
  std::ptrdiff_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = ::read(m_fd, buffer, size);
      if (got >= 0 || errno != EINTR) return got;
    }
  }

 private:
  int m_fd;
};

void ReadFile(Context& context, const std::string& path, int depth);

// The messages of a Maildir, new ones first, each a file of its own; the
// folders of a Maildir++ (".Sent") after them.
void ReadMaildir(Context& context, const std::filesystem::path& folder, int depth) {
  // Each Maildir++ folder level adds one to depth and is limited like nested containers.
  if (depth > context.Limits().maxDepth) {
    context.Problem(FileErrorCause::kTooDeep, folder.string());
    return;
  }
  for (const char* sub : {"new", "cur"}) {
    std::vector<std::string> files;
    std::error_code error;
    // A missing or unreadable subfolder ends its listing quietly, and entries that are not regular
    // files are passed over.
    for (std::filesystem::directory_iterator it(folder / sub, error), end; !error && it != end;
         it.increment(error)) {
      if (it->is_regular_file(error)) files.push_back(it->path().string());
    }
    // Sorted paths give the same order on every run.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
      if (context.Stop()) return;
      // Messages are read at the folder's own depth.
      ReadFile(context, file, depth);
    }
  }
  std::vector<std::filesystem::path> folders;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string leaf = it->path().filename().string();
    // A subfolder counts when its name begins with a dot, is more than the dot, and is itself a
    // Maildir.
    if (leaf.size() > 1 && leaf[0] == '.' && leaf != ".." && IsMaildir(it->path())) {
      folders.push_back(it->path());
    }
  }
  std::sort(folders.begin(), folders.end());
  for (const auto& sub : folders) {
    if (context.Stop()) return;
    ReadMaildir(context, sub, depth + 1);
  }
}

void ReadFile(Context& context, const std::string& path, int depth) {
  // Opened read-only and without becoming a controlling terminal; a failure is reported with the
  // cause its errno maps to.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    context.Problem(CauseFromErrno(errno), path);
    return;
  }
  struct stat info {};
  // Devices, pipes and other non-regular files are refused before any read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    context.Problem(FileErrorCause::kInvalidFile, path);
    return;
  }
  std::string head(kHeadSize, '\0');
  // pread at offset 0 leaves the file position at the start for the reader that follows. A failed
  // or empty read leaves an empty head, which sniffs as plain text.
  const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  const Kind kind = Sniff(head, path);
  // Readers given the path close the descriptor first, ReadMailFile takes it over, and the text
  // readers read through it and close it after.
  switch (kind) {
    case Kind::kPdf: ::close(fd); return ReadPdf(context, path, &path, {});
    case Kind::kZip:
    case Kind::kCompressed:
      ::close(fd);
      return ReadArchive(context, path, &path, {}, nullptr, depth);
    case Kind::kMessage:
    case Kind::kMbox:
      return ReadMailFile(context, path, fd, kind == Kind::kMbox, depth);  // takes fd
    case Kind::kCompound: ::close(fd); return context.Problem(FileErrorCause::kEncrypted, path);
    case Kind::kUtf16Le:
    case Kind::kUtf16Be:
    case Kind::kUtf32Le:
    case Kind::kUtf32Be: {
      FdSource in(fd);
      ReadUnicode(context, path, kind, in);
      ::close(fd);
      return;
    }
    case Kind::kPlain: {
      FdSource in(fd);
      ReadPlain(context, path, in);
      ::close(fd);
      return;
    }
  }
}

}  // namespace
}  // namespace readers

DocumentReader::DocumentReader(ReaderLimits limits) : m_limits(limits) {}

// Any kind other than plain counts, including UTF-16 text and password-protected office files;
// only the first kHeadSize bytes of head are looked at.
bool DocumentReader::Recognises(std::string_view path, std::string_view head) const {
  return readers::Sniff(head.substr(0, readers::kHeadSize), path) != readers::Kind::kPlain;
}

// Only a folder that is a Maildir is read as one.
bool DocumentReader::ReadsFolder(const std::string& path) const {
  return readers::IsFolder(path) && readers::IsMaildir(path);
}

// Each call makes a fresh Context, so the limits and the expanded total apply to each path on its
// own.
void DocumentReader::Read(const std::string& path, SourceSink& sink) const {
  readers::Context context(sink, m_limits);
  if (readers::IsFolder(path)) {
    readers::ReadMaildir(context, path, 0);
  } else {
    readers::ReadFile(context, path, 0);
  }
}

// Unlike Read, zip, mail and PDF content is read whole from memory here; the same sniffing decides
// the kind.
void DocumentReader::ReadBytes(const std::string& name, std::string_view bytes,
                               SourceSink& sink) const {
  readers::Context context(sink, m_limits);
  readers::MemorySource in(bytes);
  readers::ReadSource(context, name, in, 0);
}

}  // namespace zofrin
