// The one definition of an address character: an ASCII letter, an ASCII
// digit, '.', '-' or '_'. The validity test and the scanner both use it.
// The modern rule's local part takes three marks more: '+', '\'' and '%'.
#pragma once

#include <array>

namespace zofrin {

inline constexpr std::array<bool, 256> kAddressCharTable = [] {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  table['.'] = table['-'] = table['_'] = true;
  return table;
}();

constexpr bool IsAddressChar(char c) { return kAddressCharTable[static_cast<unsigned char>(c)]; }

// The byte that stands for any letter beyond ASCII in text converted from
// Unicode for scanning (see codepage.h), as it is 'ÿ' in code-page text. A
// run it touches is part of a longer word, not an address of its own: from
// "jürgen@example.de" in a mail no "rgen@example.de" is taken, which would
// reach a stranger. Text read as bytes keeps its letters, and there they
// end a run as blanks do.
inline constexpr char kLetterStandIn = '\xFF';

constexpr bool IsLetterStandIn(char c) { return c == kLetterStandIn; }

// '+', '\'' and '%': inside a word they join a longer address (ann+news@,
// o'brien@, user%host@); before one they may only open a quote.
constexpr bool IsLocalMark(char c) { return c == '+' || c == '\'' || c == '%'; }

// What a local part may hold under the modern rule.
inline constexpr std::array<bool, 256> kModernLocalCharTable = [] {
  std::array<bool, 256> table = kAddressCharTable;
  table['+'] = table['\''] = table['%'] = true;
  return table;
}();

constexpr bool IsModernLocalChar(char c) {
  return kModernLocalCharTable[static_cast<unsigned char>(c)];
}

}  // namespace zofrin
