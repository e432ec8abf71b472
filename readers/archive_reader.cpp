// Compressed files and archives through libarchive: gzip, bzip2, xz, lzma
// and zstd, zip and tar, each member read on its own as a source of its
// own. A zip that is an office document is read for the text of its
// document parts instead.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "readers/reader_context.h"

namespace zofrin::readers {
namespace {

constexpr std::size_t kBlock = 65536;

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

// A reader for the compressions and archive formats taken. Compression
// filters that would run an outside program are left out.
ArchivePtr NewArchive(bool zipOnly) {
  ArchivePtr a(archive_read_new());
  if (!a) return a;
  if (zipOnly) {
    archive_read_support_format_zip(a.get());
    return a;
  }
  archive_read_support_filter_gzip(a.get());
  archive_read_support_filter_bzip2(a.get());
  archive_read_support_filter_xz(a.get());
  archive_read_support_filter_lzma(a.get());
  archive_read_support_filter_zstd(a.get());
  archive_read_support_format_tar(a.get());
  archive_read_support_format_zip(a.get());
  // A compressed file that holds no archive: its one text.
  archive_read_support_format_raw(a.get());
  archive_read_support_format_empty(a.get());
  return a;
}

// An archive read from another source (a compressed member of an archive).
struct Stream {
  Context& context;
  ByteSource& source;
  std::vector<char> buffer = std::vector<char>(kBlock);
};

la_ssize_t StreamRead(archive* a, void* data, const void** buffer) {
  auto* stream = static_cast<Stream*>(data);
  *buffer = stream->buffer.data();
  const std::ptrdiff_t got = ReadForLibrary(stream->context, [&] {
    return stream->source.Read(stream->buffer.data(), stream->buffer.size());
  });
  if (got < 0) archive_set_error(a, EIO, "read failed");
  return got;
}

// The bytes of the current member, counted against what the file may
// expand to. Blocks are taken as libarchive hands them out, so that the
// bytes before damage are read before the damage is; a hole of a sparse
// member reads as zero bytes.
class MemberSource final : public ByteSource {
 public:
  MemberSource(Context& context, archive* a, const std::string& name)
      : m_context(context), m_archive(a), m_name(name) {}

  std::ptrdiff_t Read(char* buffer, std::size_t size) override {
    if (m_failed || m_context.Stop()) return -1;
    if (m_hole == 0 && m_left == 0 && !NextBlock()) return m_ended ? 0 : -1;
    std::size_t n;
    if (m_hole > 0) {
      n = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_hole));
      std::fill_n(buffer, n, '\0');
      m_hole -= n;
    } else {
      n = std::min(size, m_left);
      std::copy_n(m_block, n, buffer);
      m_block += n;
      m_left -= n;
    }
    m_at += n;
    if (!m_context.Expand(n, m_name)) return -1;
    return static_cast<std::ptrdiff_t>(n);
  }

  // Reads what is left of the member, counted like any other bytes: in a
  // stream, libarchive would otherwise decompress it to pass over it.
  void Drain() {
    char sink[kBlock];
    while (Read(sink, sizeof sink) > 0) {
    }
  }

  bool Failed() const { return m_failed; }

 private:
  bool NextBlock() {
    if (m_ended) return false;
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int status = archive_read_data_block(m_archive, &block, &size, &offset);
    if (status == ARCHIVE_EOF) {
      m_ended = true;
      return false;
    }
    if (status < ARCHIVE_WARN || offset < 0 || static_cast<std::uint64_t>(offset) < m_at) {
      m_failed = true;
      return false;
    }
    m_hole = static_cast<std::uint64_t>(offset) - m_at;
    m_block = static_cast<const char*>(block);
    m_left = size;
    return true;
  }

  Context& m_context;
  archive* m_archive;
  const std::string& m_name;
  const char* m_block = nullptr;
  std::size_t m_left = 0;    // bytes of the block not yet read
  std::uint64_t m_hole = 0;  // zero bytes before them
  std::uint64_t m_at = 0;    // offset in the member of the next byte
  bool m_ended = false;
  bool m_failed = false;
};

bool Open(archive* a, const std::string* path, std::string_view memory, Stream* stream) {
  if (path) return archive_read_open_filename(a, path->c_str(), kBlock) == ARCHIVE_OK;
  if (stream) return archive_read_open(a, stream, nullptr, StreamRead, nullptr) == ARCHIVE_OK;
  return archive_read_open_memory(a, memory.data(), memory.size()) == ARCHIVE_OK;
}

enum class Package { kNone, kOoxml, kOdf };

// The text parts of an office document, by their names in the package.
bool IsPart(Package package, std::string_view name, XmlPart& part) {
  auto starts = [&](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; };
  auto xml = name.size() > 4 && name.substr(name.size() - 4) == ".xml";
  part = package == Package::kOdf ? XmlPart::kOdf : XmlPart::kOoxml;
  if (package == Package::kOdf) return name == "content.xml" || name == "styles.xml";
  if (!xml) return false;
  if (starts("xl/worksheets/sheet")) {
    part = XmlPart::kSheet;
    return true;
  }
  return name == "word/document.xml" || starts("word/header") || starts("word/footer") ||
         name == "word/footnotes.xml" || name == "word/endnotes.xml" ||
         name == "word/comments.xml" || name == "xl/sharedStrings.xml" || starts("xl/comments") ||
         starts("ppt/slides/slide") || starts("ppt/notesSlides/notesSlide");
}

// Whether a zip is an office document: a first pass over its directory.
Package FindPackage(const std::string* path, std::string_view memory) {
  ArchivePtr a = NewArchive(true);
  if (!a || !Open(a.get(), path, memory, nullptr)) return Package::kNone;
  bool types = false, mimetype = false, content = false, office = false;
  archive_entry* entry = nullptr;
  for (int count = 0; count < 100000 && archive_read_next_header(a.get(), &entry) == ARCHIVE_OK;
       ++count) {
    const char* raw = archive_entry_pathname(entry);
    const std::string_view name = raw ? raw : "";
    types = types || name == "[Content_Types].xml";
    mimetype = mimetype || name == "mimetype";
    content = content || name == "content.xml";
    office = office || name == "word/document.xml" || name.substr(0, 3) == "xl/" ||
             name.substr(0, 4) == "ppt/";
  }
  if (types && office) return Package::kOoxml;
  if (mimetype && content) return Package::kOdf;
  return Package::kNone;
}

}  // namespace

void ReadArchive(Context& context, const std::string& name, const std::string* path,
                 std::string_view memory, ByteSource* stream, int depth) {
  Package package = Package::kNone;
  if (path || !memory.empty()) {
    std::string_view head = memory.substr(0, 4);
    if (path || head == std::string_view("PK\x03\x04", 4)) package = FindPackage(path, memory);
  }
  ArchivePtr a = NewArchive(false);
  std::optional<Stream> streamState;
  if (stream) streamState.emplace(Stream{context, *stream});
  const bool opened = a && Open(a.get(), path, memory, streamState ? &*streamState : nullptr);
  context.ThrowHeld();
  if (!opened) {
    if (!context.Stop()) context.Problem(FileErrorCause::kDamaged, name);
    return;
  }
  // The text of an office document is one text, its parts joined.
  std::unique_ptr<TextOut> document;
  if (package != Package::kNone) document = std::make_unique<TextOut>(context, name);
  archive_entry* entry = nullptr;
  bool memberFailed = false;  // a damaged member is reported where it is read
  bool documentDamaged = false;
  while (!context.Stop()) {
    const int status = archive_read_next_header(a.get(), &entry);
    context.ThrowHeld();
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      if (!memberFailed) context.Problem(FileErrorCause::kDamaged, name);
      break;
    }
    const char* raw = archive_entry_pathname(entry);
    const std::string memberPath = raw ? raw : "";
    const int format = archive_format(a.get()) & ARCHIVE_FORMAT_BASE_MASK;
    // A compressed file without an archive inside is the file itself.
    const std::string member = format == ARCHIVE_FORMAT_RAW ? name : MemberName(name, memberPath);
    // A compression whose header libarchive refuses leaves the bytes as
    // they are: reading them as the member would read the file once more,
    // without end.
    if (format == ARCHIVE_FORMAT_RAW && archive_filter_code(a.get(), 0) == ARCHIVE_FILTER_NONE) {
      context.Problem(FileErrorCause::kDamaged, name);
      break;
    }
    // A zip of its own passes over a member's bytes by seeking; in a stream
    // they must be decompressed, which is counted like reading them.
    const bool seeks =
        format == ARCHIVE_FORMAT_ZIP && !stream && archive_filter_count(a.get()) <= 1;
    if (archive_entry_filetype(entry) != AE_IFREG) {
      if (!seeks) MemberSource(context, a.get(), member).Drain();
      continue;
    }
    if (archive_entry_is_encrypted(entry)) {
      context.Problem(FileErrorCause::kEncrypted, package != Package::kNone ? name : member);
      continue;
    }
    MemberSource source(context, a.get(), member);
    if (package != Package::kNone) {
      XmlPart part;
      if (IsPart(package, memberPath, part) && !ReadOfficeXml(context, source, part, *document)) {
        if (!context.Stop()) context.Problem(FileErrorCause::kDamaged, name);
        documentDamaged = true;
        break;
      }
      continue;
    }
    // What came before the damage stands. The members of a zip stand each
    // on its own; in a stream, the rest is lost with the damage.
    ReadSource(context, member, source, depth + 1);
    context.ThrowHeld();
    if (!seeks) source.Drain();
    context.ThrowHeld();
    if (source.Failed()) {
      memberFailed = true;
      if (!seeks) break;
    }
  }
  if (document) document->End(documentDamaged);
}

}  // namespace zofrin::readers
