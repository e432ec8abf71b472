// What the readers of the single formats share: where bytes come from, the
// state of the file being read with its limits, and the way text goes out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "address/file_sources.h"
#include "readers/document_reader.h"

namespace zofrin::readers {

// Bytes read in order.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes; 0 at the end, -1 when the bytes cannot be read
  // (damaged, or the file is given up).
  virtual std::ptrdiff_t Read(char* buffer, std::size_t size) = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
  std::ptrdiff_t Read(char* buffer, std::size_t size) override;

 private:
  std::string_view m_bytes;
};

// `head`, already read, then the rest of `rest`; or, when the head was cut
// short by a failed read, the failure after it.
class HeadSource final : public ByteSource {
 public:
  HeadSource(std::string_view head, ByteSource& rest, bool failedAfterHead)
      : m_head(head), m_rest(rest), m_failedAfterHead(failedAfterHead) {}
  std::ptrdiff_t Read(char* buffer, std::size_t size) override;

 private:
  std::string_view m_head;
  ByteSource& m_rest;
  bool m_failedAfterHead;
};

// The file being read.
class Context {
 public:
  Context(SourceSink& sink, const ReaderLimits& limits) : m_sink(sink), m_limits(limits) {}

  SourceSink& Sink() { return m_sink; }
  const ReaderLimits& Limits() const { return m_limits; }
  // Whether reading stops: a Cancel, or the file given up.
  bool Stop() const { return m_givenUp || m_held || m_sink.Stopped(); }
  void Problem(FileErrorCause cause, const std::string& name) { m_sink.Problem(cause, name); }
  // Counts bytes that a member of `name` expanded to; once the file has
  // expanded to more than it may, it is reported and given up.
  bool Expand(std::size_t bytes, const std::string& name);
  void GiveUp() { m_givenUp = true; }

  // An exception thrown inside a callback of a C library (a read of
  // libarchive or libxml2) must not unwind through the library's frames:
  // the callback holds it, reports a failed read, and the caller throws it
  // again once the library has returned.
  void Hold(std::exception_ptr error) {
    if (!m_held) m_held = std::move(error);
  }
  void ThrowHeld() {
    if (m_held) std::rethrow_exception(std::exchange(m_held, nullptr));
  }

 private:
  SourceSink& m_sink;
  const ReaderLimits& m_limits;
  std::uint64_t m_expanded = 0;
  bool m_givenUp = false;
  std::exception_ptr m_held;
};

// Calls `read` for a C library's read callback: an exception is held by
// `context` and the library sees a failed read (-1).
template <class Read>
auto ReadForLibrary(Context& context, Read read) noexcept -> decltype(read()) {
  try {
    return read();
  } catch (...) {
    context.Hold(std::current_exception());
    return -1;
  }
}

// The name of a member of `outer`, as the user is told it.
inline std::string MemberName(const std::string& outer, std::string_view member) {
  return outer + ": " + std::string(member);
}

// Text on its way to the sink, as code-page bytes made for scanning (see
// CodePointToScanText): a letter beyond ASCII becomes one the scanner takes
// as part of a word, any other character the code page lacks a blank.
class TextOut {
 public:
  TextOut(Context& context, std::string name) : m_context(context), m_name(std::move(name)) {}
  // Drops what was not ended: ending scans, which may fail, and a
  // destructor runs when a failure is already on its way.
  ~TextOut() = default;
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  // Bytes as they are: plain files, and the program's own separators.
  void Bytes(std::string_view codePage);
  // Text known to be in the code page, such as a mail part in Latin-1.
  void CodePage(std::string_view text);
  void Utf8(std::string_view text);
  void CodePoint(char32_t cp);
  // Ends the text (so that another may be read, as an attachment is); the
  // next output begins it again. A text cut by damage or a Cancel ends
  // without its last run, which may be part of an address.
  void End(bool damaged = false);

 private:
  void Open();
  void Flush();

  Context& m_context;
  std::string m_name;
  std::string m_buffer;
  bool m_open = false;
};

enum class Kind {
  kPlain,
  kUtf16Le,
  kUtf16Be,
  kUtf32Le,
  kUtf32Be,
  kMessage,
  kMbox,
  kPdf,
  kZip,
  kCompressed,  // a compression or a tar archive
  kCompound,    // a compound file: an encrypted office document, or an old one
};

// The kind of a file from its first bytes and its name.
Kind Sniff(std::string_view head, std::string_view name);

// How many first bytes Sniff looks at.
inline constexpr std::size_t kHeadSize = 4096;

// Reads a source of any kind whose bytes come from `in`, named `name`, at
// nesting `depth`.
void ReadSource(Context& context, const std::string& name, ByteSource& in, int depth);

// Reads all of `in` into `out`, at most `limit` bytes; false when it does
// not fit (reported) or cannot be read (reported).
bool ReadWhole(Context& context, const std::string& name, ByteSource& in, std::string& out);

void ReadPlain(Context& context, const std::string& name, ByteSource& in);
void ReadUnicode(Context& context, const std::string& name, Kind kind, ByteSource& in);
// An archive or compressed file, from the file at `path` when it is given,
// else from `memory` when it is not empty, else from `stream`.
void ReadArchive(Context& context, const std::string& name, const std::string* path,
                 std::string_view memory, ByteSource* stream, int depth);
void ReadMailFile(Context& context, const std::string& name, int fd, bool mbox, int depth);
void ReadMailBytes(Context& context, const std::string& name, std::string_view bytes, bool mbox,
                   int depth);
void ReadPdf(Context& context, const std::string& name, const std::string* path,
             std::string_view memory);
// A part of an OpenDocument, whose text is all the text of its elements; a
// part of an Office Open XML document, whose text lies in its text elements
// only (the rest is numbers of layout and the like); a worksheet.
enum class XmlPart { kOdf, kOoxml, kSheet };
// The text of one XML part of an office document; false when the part is
// damaged.
bool ReadOfficeXml(Context& context, ByteSource& in, XmlPart part, TextOut& out);

}  // namespace zofrin::readers
