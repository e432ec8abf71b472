// The text of the XML parts of office documents (Office Open XML and
// OpenDocument) through libxml2's reader. The runs of a paragraph are
// joined as they are, so a word the document splits across runs stays
// whole; paragraphs, cells and line breaks are kept apart by a line break.
#include <libxml/xmlreader.h>

#include <cstring>
#include <mutex>
#include <string_view>

#include "readers/reader_context.h"

namespace zofrin::readers {
namespace {

int XmlRead(void* data, char* buffer, int size) {
  const std::ptrdiff_t got =
      static_cast<ByteSource*>(data)->Read(buffer, static_cast<std::size_t>(size));
  return static_cast<int>(got);
}

int XmlClose(void*) { return 0; }

void NoErrors(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

// Elements whose end parts the text: paragraphs, headings, cells, rows,
// list items, shared strings.
bool EndsBlock(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {"p",  "h",          "si",        "c",        "row",
                                                 "tc", "table-cell", "table-row", "list-item"};
  for (std::string_view block : kBlocks) {
    if (name == block) return true;
  }
  return false;
}

// Empty elements that stand for a character.
char EmptyElementChar(std::string_view name) {
  if (name == "br" || name == "cr" || name == "line-break") return '\n';
  if (name == "tab") return '\t';
  if (name == "s") return ' ';
  return 0;
}

// Elements whose text is not the document's: field codes and deleted text,
// phonetic guides.
bool Skipped(std::string_view name) {
  return name == "instrText" || name == "delText" || name == "rPh";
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
  xmlTextReaderPtr reader =
      xmlReaderForIO(XmlRead, XmlClose, &in, nullptr, nullptr,
                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
  if (!reader) return false;
  xmlTextReaderSetErrorHandler(reader, NoErrors, nullptr);
  int skipDepth = -1;      // inside a skipped element at this depth
  bool sheetText = false;  // in a worksheet, inside a text value
  bool stringCell = false;
  int status;
  while ((status = xmlTextReaderRead(reader)) == 1) {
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
        if (empty) {
          if (const char c = EmptyElementChar(name)) out.Bytes(std::string_view(&c, 1));
          if (EndsBlock(name)) out.Bytes("\n");
        }
        break;
      }
      case XML_READER_TYPE_END_ELEMENT:
        if (skipDepth == depth) skipDepth = -1;
        if (name == "t" || name == "v") sheetText = false;
        if (EndsBlock(name)) out.Bytes("\n");
        break;
      case XML_READER_TYPE_TEXT:
      case XML_READER_TYPE_CDATA:
      case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        if (skipDepth >= 0 || (part == XmlPart::kSheet && !sheetText)) break;
        out.Utf8(Text(xmlTextReaderConstValue(reader)));
        break;
      default: break;
    }
  }
  xmlFreeTextReader(reader);
  out.Bytes("\n");
  return status >= 0 || context.Stop();
}

}  // namespace zofrin::readers
