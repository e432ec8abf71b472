// Mail through GMime: a single message or an mbox file of many. Every
// header is read decoded, and every part: text parts decoded from their
// transfer encoding and charset, forwarded messages in turn, and other
// attachments read as sources of their own (an attached archive, document
// or PDF by its kind). Pictures, sound and video are left out.
#include <gmime/gmime.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>

#include "readers/reader_context.h"

namespace zofrin::readers {
namespace {

// g_mime_init runs once, however many threads read mail at the same time.
void InitGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// Drops a GObject reference, skipping null, so GPtr can hold whatever a GMime constructor returns.
template <class T>
struct Unref {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, Unref<T>>;

// A null string gives an empty one, so a missing charset compares as empty.
std::string Lower(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Writes one mail file's text into a single TextOut: each message's headers, then its MIME tree
// depth first. Text parts are decoded into it, while other parts end the current entry and are
// read through ReadSource one level deeper. m_name refers to the caller's string, which must
// outlive the walk.
class MailWalk {
 public:
  MailWalk(Context& context, const std::string& name, int depth)
      : m_context(context), m_name(name), m_depth(depth), m_out(context, name) {}

  // The mbox separator line, when given, precedes the headers, and a blank line follows each
  // message so the next one starts apart.
  void Message(GMimeMessage* message, const char* marker) {
    if (marker) {
      m_out.Bytes(marker);
      m_out.Bytes("\n");
    }
    Headers(GMIME_OBJECT(message));
    Walk(g_mime_message_get_mime_part(message), 0);
    m_out.Bytes("\n");
  }

  void End() { m_out.End(); }

 private:
  // Writes each header in list order as "name: value", with the value decoded from its encoded
  // words to UTF-8. If decoding yields nothing, the raw value is used as it is.
  void Headers(GMimeObject* object) {
    GMimeHeaderList* list = g_mime_object_get_header_list(object);
    if (!list) return;
    const int count = g_mime_header_list_get_count(list);
    for (int i = 0; i < count; ++i) {
      GMimeHeader* header = g_mime_header_list_get_header_at(list, i);
      const char* name = g_mime_header_get_name(header);
      const char* raw = g_mime_header_get_raw_value(header);
      if (name) m_out.Bytes(name);
      m_out.Bytes(": ");
      if (raw) {
        char* decoded = g_mime_utils_header_decode_text(nullptr, raw);
        m_out.Utf8(decoded ? decoded : raw);
        g_free(decoded);
      }
      m_out.Bytes("\n");
    }
  }

  // Nesting is counted per MIME level and capped at 64, apart from maxDepth; past the cap the
  // branch is reported too deep and skipped. A forwarded message writes its headers and then its
  // body, with no separator line.
  void Walk(GMimeObject* object, int nesting) {
    if (!object || m_context.Stop()) return;
    if (nesting > 64) {
      m_context.Problem(FileErrorCause::kTooDeep, m_name);
      return;
    }
    if (GMIME_IS_MESSAGE_PART(object)) {
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      if (!inner) return;
      Headers(GMIME_OBJECT(inner));
      Walk(g_mime_message_get_mime_part(inner), nesting + 1);
      return;
    }
    if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      const int count = g_mime_multipart_get_count(multipart);
      for (int i = 0; i < count && !m_context.Stop(); ++i) {
        Walk(g_mime_multipart_get_part(multipart, i), nesting + 1);
      }
      return;
    }
    if (GMIME_IS_PART(object)) Part(GMIME_PART(object));
  }

  // Pictures, sound, video and fonts are skipped, and a part with no content type is taken as
  // text.
  void Part(GMimePart* part) {
    GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(part));
    const std::string media = Lower(type ? g_mime_content_type_get_media_type(type) : "text");
    if (media == "image" || media == "audio" || media == "video" || media == "font") return;
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return;
    GMimeStream* encoded = g_mime_data_wrapper_get_stream(content);
    const gint64 length = encoded ? g_mime_stream_length(encoded) : 0;
    const std::string name = PartName(part);
    // The check uses the encoded length, before decoding; a length of zero or less is not checked.
    if (length > 0 && static_cast<std::uint64_t>(length) > m_context.Limits().maxInMemory) {
      m_context.Problem(FileErrorCause::kTooLarge, name);
      return;
    }
    const std::string charset =
        Lower(type ? g_mime_content_type_get_parameter(type, "charset") : nullptr);
    const bool text = media == "text" || media.empty();
    // Text in a charset other than the code page's own is converted to
    // UTF-8 on the way.
    const bool codePage = charset.empty() || charset == "us-ascii" || charset == "ascii" ||
                          charset == "windows-1252" || charset == "cp1252" ||
                          charset == "iso-8859-1" || charset == "latin1";
    const bool utf8 = charset == "utf-8" || charset == "utf8";
    // filtered is declared after memory, so it is released first.
    GPtr<GMimeStream> memory(g_mime_stream_mem_new());
    GPtr<GMimeStream> filtered(g_mime_stream_filter_new(memory.get()));
    bool converted = false;
    // Text in any other charset goes through a charset filter. If GMime cannot make one, converted
    // stays false and the part is read by its kind below.
    if (text && !codePage && !utf8) {
      GMimeFilter* filter = g_mime_filter_charset_new(charset.c_str(), "UTF-8");
      if (filter) {
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), filter);
        g_object_unref(filter);
        converted = true;
      }
    }
    if (g_mime_data_wrapper_write_to_stream(content, filtered.get()) < 0) {
      m_context.Problem(FileErrorCause::kDamaged, name);
      return;
    }
    g_mime_stream_flush(filtered.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
    const std::string_view decoded(reinterpret_cast<const char*>(bytes->data), bytes->len);
    // There are three outcomes: UTF-8 text, whether declared or converted; text declared in one of
    // the code page's charsets; and anything else, meaning attachments, text with no charset and
    // text whose charset could not be converted.
    if (text && (converted || utf8)) {
      m_out.Utf8(decoded);
    } else if (text && codePage && !charset.empty()) {
      m_out.CodePage(decoded);
    } else {
      // An attachment, or text of no stated charset: read by its kind, as a
      // file of its own would be.
      m_out.End();
      // m_out was ended just before, so the part's own entries stand apart; later text of the mail
      // begins a new entry under the mail's name.
      MemorySource source(decoded);
      ReadSource(m_context, name, source, m_depth + 1);
    }
    m_out.Bytes("\n");
  }

  // A part with a file name is named as a member of the mail; otherwise it takes the mail's name.
  std::string PartName(GMimePart* part) {
    const char* file = g_mime_part_get_filename(part);
    return file && *file ? MemberName(m_name, file) : m_name;
  }

  Context& m_context;
  const std::string& m_name;
  int m_depth;
  TextOut m_out;
};

// One parser and one MailWalk cover the whole stream. A single message is parsed once; an mbox is
// parsed message by message until the stream ends, a message fails to parse, or a stop is asked
// for.
void ReadMailStream(Context& context, const std::string& name, GMimeStream* stream, bool mbox,
                    int depth) {
  InitGMime();
  GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
  g_mime_parser_set_format(parser.get(), mbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
  MailWalk walk(context, name, depth);
  while (!context.Stop()) {
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message) break;
    // The marker is the separator line of the message just parsed; GMime's copy is freed with
    // g_free.
    const std::unique_ptr<char, decltype(&g_free)> marker(
        mbox ? g_mime_parser_get_mbox_marker(parser.get()) : nullptr, g_free);
    walk.Message(message.get(), marker.get());
    if (!mbox || g_mime_parser_eos(parser.get())) break;
  }
  walk.End();
}

}  // namespace

// The file position is set back to its start before GMime reads the descriptor.
void ReadMailFile(Context& context, const std::string& name, int fd, bool mbox, int depth) {
  InitGMime();
  ::lseek(fd, 0, SEEK_SET);
  GPtr<GMimeStream> stream(g_mime_stream_fs_new(fd));  // closes fd
  ReadMailStream(context, name, stream.get(), mbox, depth);
}

// Parses mail held in memory with the same walk as a file.
void ReadMailBytes(Context& context, const std::string& name, std::string_view bytes, bool mbox,
                   int depth) {
  InitGMime();
  GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  ReadMailStream(context, name, stream.get(), mbox, depth);
}

}  // namespace zofrin::readers
