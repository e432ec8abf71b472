#include "address/validity.h"

#include <algorithm>

#include "address/address_chars.h"

namespace zofrin {
namespace {

constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool PassesDotRules(std::string_view local, std::string_view domain) {
  if (local.size() + 1 + domain.size() < 6) return false;
  const auto domainFirstDot = domain.find('.');
  if (domainFirstDot == std::string_view::npos) return false;
  if (local.front() == '.' || domain.front() == '.') return false;
  // Only the first dot of each part is looked at: "us.er.@" and "@c.." pass.
  const auto localFirstDot = local.find('.');
  if (localFirstDot == local.size() - 1) return false;
  if (domainFirstDot == domain.size() - 1) return false;
  return domain.size() - domain.rfind('.') <= 4;
}

bool PassesModernRules(std::string_view local, std::string_view domain) {
  // The shortest address is a@b.cd.
  if (local.empty() || domain.size() < 4) return false;
  if (local.front() == '.' || local.back() == '.') return false;
  if (local.find("..") != std::string_view::npos) return false;
  if (domain.find('_') != std::string_view::npos) return false;
  const auto lastDot = domain.rfind('.');
  if (lastDot == std::string_view::npos) return false;
  const std::string_view top = domain.substr(lastDot + 1);
  if (top.size() < 2 || !std::all_of(top.begin(), top.end(), IsAsciiLetter)) return false;
  // Every label before the last: not empty (a '.' first or two together),
  // neither beginning nor ending with '-'.
  for (std::size_t start = 0;;) {
    const std::size_t end = domain.find('.', start);
    if (end == start || domain[start] == '-' || domain[end - 1] == '-') return false;
    if (end == lastDot) return true;
    start = end + 1;
  }
}

bool IsValidModernParts(std::string_view local, std::string_view domain) {
  return std::all_of(local.begin(), local.end(), IsModernLocalChar) &&
         std::all_of(domain.begin(), domain.end(), IsAddressChar) &&
         PassesModernRules(local, domain);
}

bool IsValidAddress(std::string_view text, AddressRule rule) {
  const auto at = text.find('@');
  if (rule == AddressRule::kModern) {
    // A second '@' fails: it is no label character.
    if (at == std::string_view::npos) return false;
    return IsValidModernParts(text.substr(0, at), text.substr(at + 1));
  }
  if (at == 0) return false;
  if (text.size() < 6) return false;
  if (at == std::string_view::npos || at == text.size() - 1) return false;
  const auto local = text.substr(0, at);
  const auto domain = text.substr(at + 1);
  // A second '@' fails here: it is not an address character.
  if (!std::all_of(local.begin(), local.end(), IsAddressChar)) return false;
  if (!std::all_of(domain.begin(), domain.end(), IsAddressChar)) return false;
  return PassesDotRules(local, domain);
}

}  // namespace zofrin
