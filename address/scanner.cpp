/*
 * Collects the scanner's addresses as owned strings, since the views it hands out point into
 * `text`.
 */
#include "address/scanner.h"

namespace zofrin {

std::vector<std::string> ExtractAddresses(std::string_view text, AddressRule rule) {
  std::vector<std::string> found;
  ForEachAddress(text, rule, [&](std::string_view address) { found.emplace_back(address); });
  return found;
}

}  // namespace zofrin
