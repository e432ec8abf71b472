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
