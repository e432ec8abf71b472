#include "address/codepage.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace zofrin {
namespace {

// Unicode code points of bytes 0x80-0x9F; the rest equal their byte value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t ToUnicode(unsigned char byte) {
  return (byte >= 0x80 && byte <= 0x9F) ? kHighControls[byte - 0x80] : byte;
}

char FromUnicode(char32_t cp, char missing = '?') {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == cp) return static_cast<char>(0x80 + i);
  }
  return missing;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string Cp1252ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char c : bytes) out += ToUnicode(static_cast<unsigned char>(c));
  return out;
}

std::string Utf16ToCp1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;  // a character outside the basic plane: the code page has none
      out += '?';
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      out += '?';
    } else {
      out += FromUnicode(unit);
    }
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

char CodePointToCp1252(char32_t cp, char missing) { return FromUnicode(cp, missing); }

namespace {

// The code-page byte for the UTF-8 sequence at `p`, `left` bytes long at
// most, whose lead byte is not ASCII; `length` becomes how many bytes it
// took. A byte that begins no whole sequence gives `missing` alone.
char SequenceAsCp1252(const char* p, std::size_t left, char missing, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(p[0]);
  const std::size_t size = (lead >> 5) == 0x6    ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
  char32_t cp = size == 2 ? (lead & 0x1F) : size == 3 ? (lead & 0x0F) : (lead & 0x07);
  bool ok = size > 0 && size <= left;
  for (std::size_t k = 1; ok && k < size; ++k) {
    const auto next = static_cast<unsigned char>(p[k]);
    ok = (next & 0xC0) == 0x80;
    cp = (cp << 6) | (next & 0x3F);
  }
  length = ok ? size : 1;
  return ok ? FromUnicode(cp, missing) : missing;
}

// Whether none of the eight bytes at `p`, read into `word`, has its top
// bit set.
bool EightAscii(const char* p, std::uint64_t& word) {
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080u) == 0;
}

}  // namespace

void AppendUtf8AsCp1252(std::string& out, std::string_view text, char missing) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {  // most text: taken as it is
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    out += SequenceAsCp1252(text.data() + i, text.size() - i, missing, length);
    i += length;
  }
}

std::string Utf8ToCp1252(std::string text) {
  // Every sequence gives one byte, so the text is converted where it lies,
  // each code-page byte written at or before the place it was read from.
  char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t from = 0, to = 0;
  while (from < size) {
    // Runs of ASCII, most of most text, move eight bytes at a time.
    std::uint64_t word = 0;
    while (from + sizeof word <= size && EightAscii(data + from, word)) {
      std::memcpy(data + to, &word, sizeof word);
      from += sizeof word;
      to += sizeof word;
    }
    if (from == size) break;
    if (static_cast<unsigned char>(data[from]) < 0x80) {
      data[to++] = data[from++];
      continue;
    }
    std::size_t length = 0;
    data[to++] = SequenceAsCp1252(data + from, size - from, '?', length);
    from += length;
  }
  text.resize(to);
  return text;
}

}  // namespace zofrin
