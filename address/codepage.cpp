#include "address/codepage.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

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

// A letter beyond ASCII of a script that parts its words with blanks: Latin
// (with the combining accents), Greek, Cyrillic, Armenian and Georgian.
// Punctuation of those scripts is left out.
bool JoinsWords(char32_t cp) {
  if (cp == 0xAA || cp == 0xB5 || cp == 0xBA) return true;        // ª µ º
  if (cp >= 0xC0 && cp <= 0xFF) return cp != 0xD7 && cp != 0xF7;  // À to ÿ but × ÷
  if (cp >= 0x0100 && cp <= 0x02AF) return true;                  // Latin Extended-A and -B, IPA
  if (cp >= 0x0300 && cp <= 0x036F) return true;                  // combining accents
  if (cp >= 0x0370 && cp <= 0x052F) {                             // Greek, Cyrillic
    return cp != 0x037E && cp != 0x0387 && cp != 0x0482;
  }
  if ((cp >= 0x0531 && cp <= 0x0556) || (cp >= 0x0561 && cp <= 0x0587)) return true;  // Armenian
  if (cp >= 0x10A0 && cp <= 0x10FA) return true;                                      // Georgian
  if (cp >= 0x1E00 && cp <= 0x1FFF) return true;  // Latin Extended Additional, Greek Extended
  if (cp >= 0x2C60 && cp <= 0x2C7F) return true;  // Latin Extended-C
  if (cp >= 0xA720 && cp <= 0xA7FF) return true;  // Latin Extended-D
  if (cp >= 0xAB30 && cp <= 0xAB6F) return true;  // Latin Extended-E
  return cp >= 0xFB00 && cp <= 0xFB06;            // Latin ligatures
}

// The character of the UTF-8 sequence at `p`, `left` bytes long at most,
// whose lead byte is not ASCII; `length` becomes how many bytes it took. A
// byte that begins no whole sequence gives 0xFFFD alone.
char32_t SequenceAt(const char* p, std::size_t left, std::size_t& length) {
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
  return ok ? cp : char32_t{0xFFFD};
}

// Whether none of the eight bytes at `p`, read into `word`, has its top
// bit set.
bool EightAscii(const char* p, std::uint64_t& word) {
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080u) == 0;
}

// Appends ASCII as it is, and convert(cp) for every other character.
template <class Convert>
void AppendUtf8With(std::string& out, std::string_view text, Convert&& convert) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {  // most text: taken as it is
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    out += convert(SequenceAt(text.data() + i, text.size() - i, length));
    i += length;
  }
}

// The same where the text lies: every sequence gives one byte, each written
// at or before the place it was read from.
template <class Convert>
std::string ConvertUtf8InPlace(std::string text, Convert&& convert) {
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
    data[to++] = convert(SequenceAt(data + from, size - from, length));
    from += length;
  }
  text.resize(to);
  return text;
}

}  // namespace

void AppendUtf8AsCp1252(std::string& out, std::string_view text, char missing) {
  AppendUtf8With(out, text, [missing](char32_t cp) { return FromUnicode(cp, missing); });
}

std::string Utf8ToCp1252(std::string text) {
  return ConvertUtf8InPlace(std::move(text), [](char32_t cp) { return FromUnicode(cp, '?'); });
}

char CodePointToScanText(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  return JoinsWords(cp) ? kLetterStandIn : FromUnicode(cp, ' ');
}

void AppendCp1252AsScanText(std::string& out, std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 0x80 ? c : CodePointToScanText(ToUnicode(byte));
  }
}

void AppendUtf8AsScanText(std::string& out, std::string_view text) {
  AppendUtf8With(out, text, CodePointToScanText);
}

std::string Utf8ToScanText(std::string text) {
  return ConvertUtf8InPlace(std::move(text), CodePointToScanText);
}

std::string Utf16ToScanText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;  // outside the basic plane: no script that parts words with blanks
      out += ' ';
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      out += ' ';
    } else {
      out += CodePointToScanText(unit);
    }
  }
  return out;
}

}  // namespace zofrin
