// Any text given to the address scanner, by each address rule. Every address
// it finds passes that rule's validity test, stands in the text as a whole
// candidate (runs of address characters around one '@', less the sentence's
// dots and hyphens after it and the marks that open it), is no piece of a
// longer address, and is found again in the text cut just around it. The
// scanner agrees with a plain walk over every '@', and the streaming
// scanner, fed the text in random pieces, finds the same addresses in the
// same order. The file-text block rule is checked against a plain version
// too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "address/address_chars.h"
#include "address/file_text.h"
#include "address/scanner.h"
#include "address/validity.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "scanner_fuzzer: %s\n", what);
  std::abort();
}

void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

using zofrin::AddressRule;

bool IsLeftRunChar(char c, AddressRule rule) {
  return rule == AddressRule::kModern ? zofrin::IsModernLocalChar(c) : zofrin::IsAddressChar(c);
}

bool IsSentenceMark(char c) { return c == '.' || c == '-'; }

// The scanning rule, one '@' at a time, walking both runs out in full.
std::vector<std::string> PlainScan(std::string_view text, AddressRule rule) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '@') continue;
    std::size_t left = i;
    while (left > 0 && IsLeftRunChar(text[left - 1], rule)) --left;
    if (rule == AddressRule::kModern) {
      if (left > 0 && zofrin::IsLetterStandIn(text[left - 1])) continue;
      while (left < i && zofrin::IsLocalMark(text[left])) ++left;
    } else {
      std::size_t marks = left;
      while (marks > 0 && zofrin::IsLocalMark(text[marks - 1])) --marks;
      if (marks < left && marks > 0 && zofrin::IsAddressChar(text[marks - 1])) continue;
      if (marks > 0 && zofrin::IsLetterStandIn(text[marks - 1])) continue;
    }
    std::size_t right = i + 1;
    while (right < text.size() && zofrin::IsAddressChar(text[right])) ++right;
    if (right < text.size() && zofrin::IsLetterStandIn(text[right])) continue;
    while (right > i + 1 && IsSentenceMark(text[right - 1])) --right;
    if (left == i || right == i + 1) continue;
    const std::string_view candidate = text.substr(left, right - left);
    if (zofrin::IsValidAddress(candidate, rule)) found.emplace_back(candidate);
  }
  return found;
}

std::vector<std::string> Scan(std::string_view text, AddressRule rule) {
  std::vector<std::string> found;
  zofrin::ForEachAddress(text, rule,
                         [&](std::string_view address) { found.emplace_back(address); });
  return found;
}

// A small generator for the piece sizes, seeded from the input.
struct Random {
  std::uint64_t state;
  std::size_t Below(std::size_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((state >> 33) % bound);
  }
};

std::vector<std::string> StreamScan(std::string_view text, AddressRule rule, Random& random) {
  std::vector<std::string> found;
  auto sink = [&](std::string_view address) { found.emplace_back(address); };
  zofrin::StreamScanner scanner(rule);
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Mostly short pieces, so that runs and '@'s cross many boundaries;
    // now and then an empty one.
    std::size_t piece = random.Below(8) == 0 ? random.Below(text.size() + 1) : random.Below(6);
    if (piece > text.size() - pos) piece = text.size() - pos;
    char* area = scanner.Reserve(piece);
    if (piece > 0) std::memcpy(area, text.data() + pos, piece);
    scanner.Commit(piece, sink);
    pos += piece;
  }
  scanner.Finish(sink);
  return found;
}

// The block rule done plainly: each 512-byte block cut at its first zero.
std::string PlainBlocks(std::string_view bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += zofrin::kTextBlockSize) {
    const std::string_view block = bytes.substr(at, zofrin::kTextBlockSize);
    out += block.substr(0, block.find('\0'));
  }
  return out;
}

void CheckScan(std::string_view text, AddressRule rule, std::size_t size) {
  std::vector<std::string_view> views;
  zofrin::ForEachAddress(text, rule, [&](std::string_view address) { views.push_back(address); });
  std::vector<std::string> found(views.begin(), views.end());

  bool first = true;
  std::size_t previousAt = 0;
  for (const std::string_view address : views) {
    Check(zofrin::IsValidAddress(address, rule), "an address found fails the validity test");
    Check(address.data() >= text.data() &&
              address.data() + address.size() <= text.data() + text.size(),
          "an address found is no part of the text");
    const std::size_t start = static_cast<std::size_t>(address.data() - text.data());
    const std::size_t end = start + address.size();
    const std::size_t at = start + address.find('@');
    Check(first || at > previousAt, "addresses out of the order of their '@'");
    first = false;
    previousAt = at;
    // A whole candidate: on the right only dots and hyphens could extend
    // it, on the left only marks that open it; under the classic rule such
    // marks are not joined to a word before them.
    std::size_t after = end;
    while (after < text.size() && IsSentenceMark(text[after])) ++after;
    Check(after == text.size() || !zofrin::IsAddressChar(text[after]), "right run cut short");
    Check(after == text.size() || !zofrin::IsLetterStandIn(text[after]),
          "a piece of a longer word");
    std::size_t before = start;
    while (before > 0 && zofrin::IsLocalMark(text[before - 1])) --before;
    Check(before == 0 || !IsLeftRunChar(text[before - 1], rule), "left run cut short");
    Check(before == 0 || !zofrin::IsLetterStandIn(text[before - 1]), "a piece of a longer word");
    if (rule == AddressRule::kClassic && before < start) {
      Check(before == 0 || !zofrin::IsAddressChar(text[before - 1]), "a piece of a longer address");
    }
    // Cut out with one neighbouring character on each side, or alone, it is
    // the only address found.
    const std::size_t from = start > 0 ? start - 1 : 0;
    const std::size_t to = end < text.size() ? end + 1 : end;
    for (const std::string_view cut : {text.substr(from, to - from), address}) {
      const std::vector<std::string> again = Scan(cut, rule);
      Check(again.size() == 1 && again[0] == address, "not found again in the text cut around it");
    }
  }

  Check(found == PlainScan(text, rule), "the scanner differs from the plain scanning rule");
  Check(zofrin::ExtractAddresses(text, rule) == found,
        "ExtractAddresses differs from ForEachAddress");

  Random random{0x9E3779B97F4A7C15ULL ^ size};
  for (const char c : text.substr(0, 8)) {
    random.state = random.state * 31 + static_cast<unsigned char>(c);
  }
  for (int round = 0; round < 3; ++round) {
    Check(StreamScan(text, rule, random) == found,
          "the streaming scanner differs over random pieces");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The block rule on the raw bytes, zero bytes included.
  std::string blocks(input);
  blocks.resize(zofrin::CutBlocksAtZero(blocks.data(), blocks.size()));
  Check(blocks == PlainBlocks(input), "CutBlocksAtZero differs from the plain block rule");

  // The scanners take text without zero bytes, as their callers cut it.
  const std::string_view text = input.substr(0, input.find('\0'));
  for (const AddressRule rule : {AddressRule::kClassic, AddressRule::kModern}) {
    CheckScan(text, rule, size);
  }
  return 0;
}
