// The text of the XML parts of office documents (Office Open XML and
// OpenDocument) through libxml2's reader. The runs of a paragraph are
// joined as they are, so a word the document splits across runs stays
// whole; paragraphs, cells and line breaks are kept apart by a line break.
#include <libxml/xmlreader.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "readers/reader_context.h"

namespace zofrin::readers {
namespace {

struct XmlSource {
  Context& context;
  ByteSource& in;
};

int XmlRead(void* data, char* buffer, int size) {
  auto* source = static_cast<XmlSource*>(data);
  return static_cast<int>(ReadForLibrary(
      source->context, [&] { return source->in.Read(buffer, static_cast<std::size_t>(size)); }));
}

struct ReaderFree {
  void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

int XmlClose(void*) { return 0; }

void NoErrors(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

// Elements whose end parts the text: paragraphs, headings, cells, rows,
// list items, shared strings, notes and comments.
bool EndsBlock(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {"p",         "h",    "si",         "c",
                                                 "row",       "tc",   "table-cell", "table-row",
                                                 "list-item", "note", "annotation"};
  for (std::string_view block : kBlocks) {
    if (name == block) return true;
  }
  return false;
}

// Elements whose start parts the text too: a note or comment stands in the
// middle of a paragraph, right after a word.
bool StartsBlock(std::string_view name) { return name == "note" || name == "annotation"; }

// Empty elements that stand for a character: breaks, tabs (the positional
// tab of headers among them), spaces and the hyphen that does not break.
char EmptyElementChar(std::string_view name) {
  if (name == "br" || name == "cr" || name == "line-break") return '\n';
  if (name == "tab" || name == "ptab") return '\t';
  if (name == "s") return ' ';
  if (name == "noBreakHyphen") return '-';
  return 0;
}

// Elements whose text is not the document's: field codes and deleted text,
// phonetic guides, the numbers of notes, and who wrote a comment when.
bool Skipped(std::string_view name) {
  return name == "instrText" || name == "delText" || name == "rPh" || name == "note-citation" ||
         name == "creator" || name == "date";
}

std::string_view Text(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

}  // namespace

bool ReadOfficeXml(Context& context, ByteSource& in, XmlPart part, TextOut& out) {
  // The parser's global state is made once, before threads share it.
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  // No network, no external entities and no entity expansion: a part is
  // read as the text it holds.
  XmlSource source{context, in};
  const std::unique_ptr<xmlTextReader, ReaderFree> owned(xmlReaderForIO(
      XmlRead, XmlClose, &source, nullptr, nullptr,
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
  context.ThrowHeld();
  xmlTextReader* const reader = owned.get();
  if (!reader) return false;
  xmlTextReaderSetErrorHandler(reader, NoErrors, nullptr);
  int skipDepth = -1;      // inside a skipped element at this depth
  bool sheetText = false;  // in a worksheet, inside a text value
  bool stringCell = false;
  int textDepth = -1;  // in Office Open XML, inside a text element at this depth
  int status;
  while ((status = xmlTextReaderRead(reader)) == 1) {
    context.ThrowHeld();
    if (context.Stop()) break;
    const int type = xmlTextReaderNodeType(reader);
    const std::string_view name = Text(xmlTextReaderConstLocalName(reader));
    const int depth = xmlTextReaderDepth(reader);
    switch (type) {
      case XML_READER_TYPE_ELEMENT: {
        const bool empty = xmlTextReaderIsEmptyElement(reader) == 1;
        if (skipDepth < 0 && Skipped(name) && !empty) skipDepth = depth;
        if (part == XmlPart::kSheet) {
          if (name == "c") {
            xmlChar* t = xmlTextReaderGetAttribute(reader, BAD_CAST "t");
            // Shared strings are read from their own part; numbers hold no
            // address.
            stringCell = t && (std::strcmp(reinterpret_cast<char*>(t), "str") == 0 ||
                               std::strcmp(reinterpret_cast<char*>(t), "inlineStr") == 0);
            xmlFree(t);
          }
          if ((name == "t" || (name == "v" && stringCell)) && !empty) sheetText = true;
        }
        if (part == XmlPart::kOoxml && name == "t" && !empty && textDepth < 0) textDepth = depth;
        if (StartsBlock(name)) out.Bytes("\n");
        if (empty) {
          if (const char c = EmptyElementChar(name)) out.Bytes(std::string_view(&c, 1));
          if (EndsBlock(name)) out.Bytes("\n");
        }
        break;
      }
      case XML_READER_TYPE_END_ELEMENT:
        if (skipDepth == depth) skipDepth = -1;
        if (name == "t" || name == "v") sheetText = false;
        if (textDepth == depth) textDepth = -1;
        if (EndsBlock(name)) out.Bytes("\n");
        break;
      case XML_READER_TYPE_TEXT:
      case XML_READER_TYPE_CDATA:
      case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        if (skipDepth >= 0 || (part == XmlPart::kSheet && !sheetText) ||
            (part == XmlPart::kOoxml && textDepth < 0)) {
          break;
        }
        out.Utf8(Text(xmlTextReaderConstValue(reader)));
        break;
      default: break;
    }
  }
  context.ThrowHeld();
  out.Bytes("\n");
  return status >= 0 || context.Stop();
}

}  // namespace zofrin::readers
