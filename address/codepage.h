// Conversion between the program's 8-bit code page, Windows-1252, and
// Unicode. Text inside the program is always code-page bytes; this is the
// one place where it becomes Unicode or comes back from it.
#pragma once

#include <string>
#include <string_view>

#include "address/address_chars.h"

namespace zofrin {

// Each byte to its UTF-16 code unit. The five bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the
// same value, so every byte survives a round trip.
std::u16string Cp1252ToUtf16(std::string_view bytes);

// UTF-16 to code-page bytes; a character the code page lacks, and an
// unpaired surrogate, becomes '?'. A surrogate pair becomes a single '?'.
std::string Utf16ToCp1252(std::u16string_view text);

// One Unicode character as a code-page byte; `missing` for a character the
// code page lacks.
char CodePointToCp1252(char32_t cp, char missing = '?');

// The same for UTF-8, for the command line, file names and text pasted from
// other programs. The text is converted in its own bytes, so that a large
// one is not held twice.
std::string Cp1252ToUtf8(std::string_view bytes);
std::string Utf8ToCp1252(std::string text);
// Appends `text` to `out`, a character the code page lacks, and a byte that
// is not UTF-8, becoming `missing`.
void AppendUtf8AsCp1252(std::string& out, std::string_view text, char missing);

// Text that is only searched for addresses (files read for extraction, the
// Clipboard) becomes code-page bytes a little differently. A letter beyond
// ASCII of a script that parts its words with blanks (Latin, Greek,
// Cyrillic, Armenian, Georgian) becomes kLetterStandIn, whether the code page
// has it or not, so that an address joined to it reads as part of a longer
// word: "jiří@example.cz" gives no "i@example.cz", "jürgen@example.de" no
// "rgen@example.de". Any other character the code page lacks, and a byte
// that is not UTF-8, becomes a blank: ideographs and the like stand apart,
// as texts in those scripts write an address right against them.
char CodePointToScanText(char32_t cp);
void AppendCp1252AsScanText(std::string& out, std::string_view bytes);
void AppendUtf8AsScanText(std::string& out, std::string_view text);
// The same for a whole text, converted in its own bytes.
std::string Utf8ToScanText(std::string text);
std::string Utf16ToScanText(std::u16string_view text);

}  // namespace zofrin
