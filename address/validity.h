#pragma once

#include <string_view>

namespace zofrin {

// Which addresses the program takes. The classic rule is the default and
// decides every list unless the user asks for the modern one.
enum class AddressRule {
  // Address characters around a single '@' that is neither first nor last,
  // at least six characters, a '.' in the domain part and at most three
  // characters after its last '.'. Bytes 0x80-0xFF are never address
  // characters.
  kClassic,
  // The addresses people have today: a local part of letters, digits and
  // . _ - + ' % with no '.' first or last and no two together; a domain of
  // labels of letters, digits and '-' (none beginning or ending with '-')
  // joined by single dots, the last label two or more letters.
  kModern,
};

// True when `text` is an address by `rule`.
bool IsValidAddress(std::string_view text, AddressRule rule = AddressRule::kClassic);

// The checks of the classic rule that remain once both parts are known to be
// non-empty runs of address characters (what the scanner cuts out).
bool PassesDotRules(std::string_view local, std::string_view domain);

// The modern rule on the two parts of an address, the '@' between them.
bool IsValidModernParts(std::string_view local, std::string_view domain);

// The checks of the modern rule that remain once the local part is known to
// hold only its characters and the domain part only address characters.
bool PassesModernRules(std::string_view local, std::string_view domain);

}  // namespace zofrin
