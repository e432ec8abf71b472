#include "address/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "address/validity.h"

namespace zofrin {
namespace {

using Found = std::vector<std::string>;

// The scanning rule applied position by position, as plainly as it reads.
bool PlainAddressChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

bool PlainMark(char c) { return c == '+' || c == '\'' || c == '%'; }

Found PlainScan(std::string_view text, AddressRule rule = AddressRule::kClassic) {
  const bool modern = rule == AddressRule::kModern;
  Found found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '@') continue;
    std::size_t left = i;
    while (left > 0 &&
           (PlainAddressChar(text[left - 1]) || (modern && PlainMark(text[left - 1])))) {
      --left;
    }
    // What converted text has for a letter beyond ASCII.
    const auto letter = [](char c) { return c == '\xFF'; };
    if (modern) {
      // A run joined to a letter is part of a longer word.
      if (left > 0 && letter(text[left - 1])) continue;
      // Marks that open the local part are no part of it.
      while (left < i && PlainMark(text[left])) ++left;
    } else {
      // After marks joined to a word, the run is the tail of a longer
      // address; joined to a letter, of a longer word.
      std::size_t marks = left;
      while (marks > 0 && PlainMark(text[marks - 1])) --marks;
      if (marks < left && marks > 0 && PlainAddressChar(text[marks - 1])) continue;
      if (marks > 0 && letter(text[marks - 1])) continue;
    }
    if (left == i) continue;
    std::size_t right = i + 1;
    while (right < text.size() && PlainAddressChar(text[right])) ++right;
    if (right < text.size() && letter(text[right])) continue;
    // Dots and hyphens at its end belong to the sentence.
    while (right > i + 1 && (text[right - 1] == '.' || text[right - 1] == '-')) --right;
    if (right == i + 1) continue;
    const std::string candidate(text.substr(left, right - left));
    if (IsValidAddress(candidate, rule)) found.push_back(candidate);
  }
  return found;
}

Found ScanWhole(std::string_view text, AddressRule rule = AddressRule::kClassic) {
  Found found;
  ForEachAddress(text, rule, [&](std::string_view address) { found.emplace_back(address); });
  return found;
}

// Feeds `text` to `scanner` in pieces of the given sizes (the last piece
// takes what is left).
Found ScanInPieces(StreamScanner& scanner, std::string_view text,
                   const std::vector<std::size_t>& sizes) {
  Found found;
  auto sink = [&](std::string_view address) { found.emplace_back(address); };
  scanner.Reset();
  std::size_t pos = 0;
  for (std::size_t size : sizes) {
    size = std::min(size, text.size() - pos);
    char* area = scanner.Reserve(size);  // no buffer yet for a first empty piece
    if (size > 0) std::memcpy(area, text.data() + pos, size);
    scanner.Commit(size, sink);
    pos += size;
  }
  const std::size_t rest = text.size() - pos;
  char* area = scanner.Reserve(rest);
  if (rest > 0) std::memcpy(area, text.data() + pos, rest);
  scanner.Commit(rest, sink);
  scanner.Finish(sink);
  return found;
}

Found ScanInEqualPieces(StreamScanner& scanner, std::string_view text, std::size_t size) {
  return ScanInPieces(scanner, text, std::vector<std::size_t>(text.size() / size + 1, size));
}

constexpr AddressRule kRules[] = {AddressRule::kClassic, AddressRule::kModern};

const char* RuleName(AddressRule rule) {
  return rule == AddressRule::kModern ? "modern rule" : "classic rule";
}

struct ScanCase {
  const char* name;
  std::string text;
  Found found;
  // What the modern rule finds, when that differs.
  std::optional<Found> modern = std::nullopt;

  const Found& FoundBy(AddressRule rule) const {
    return rule == AddressRule::kModern && modern ? *modern : found;
  }
};

void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.name; }

class ScannerTableTest : public testing::TestWithParam<ScanCase> {};

// Each text also stands between delimiters, so that a run reaching past
// the text's own ends shows.
const char* const kPrefixes[] = {"", " ", "\n", "x ", "<", ">", "(", ":", "=", "\""};
const char* const kSuffixes[] = {"", " ", "\n", " x", "<", ">", ")", ",", ";", "\""};

TEST_P(ScannerTableTest, FindsTheAddressesInOrder) {
  for (const AddressRule rule : kRules) {
    for (const char* prefix : kPrefixes) {
      for (const char* suffix : kSuffixes) {
        const std::string text = prefix + GetParam().text + suffix;
        SCOPED_TRACE('"' + text + "\" by the " + RuleName(rule));
        EXPECT_EQ(ExtractAddresses(text, rule), GetParam().FoundBy(rule));
      }
    }
  }
}

TEST_P(ScannerTableTest, StreamingGivesTheSameForEverySplit) {
  for (const AddressRule rule : kRules) {
    StreamScanner scanner(rule);  // reused on purpose: nothing may carry over
    for (const char* prefix : {"", "x "}) {
      for (const char* suffix : {"", " x"}) {
        const std::string text = prefix + GetParam().text + suffix;
        SCOPED_TRACE('"' + text + "\" by the " + RuleName(rule));
        const Found whole = ScanWhole(text, rule);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
          ASSERT_EQ(ScanInPieces(scanner, text, {cut}), whole) << "cut at " << cut;
        }
        for (std::size_t size : {1, 2, 3, 5}) {
          ASSERT_EQ(ScanInEqualPieces(scanner, text, size), whole) << "pieces of " << size;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScannerTableTest,
    testing::Values(
        ScanCase{"MailtoLink",
                 "<a href=\"mailto:user@example.com\">user@example.com</a>",
                 {"user@example.com", "user@example.com"}},
        ScanCase{"AngleBrackets", "Name <user@example.com>", {"user@example.com"}},
        ScanCase{"Parentheses", "(user@example.com)", {"user@example.com"}},
        ScanCase{"CommaAndSemicolon",
                 "user@example.com,box@example.org;x@example.net",
                 {"user@example.com", "box@example.org", "x@example.net"}},
        ScanCase{"LineBreaks",
                 "user@example.com\r\nbox@example.org",
                 {"user@example.com", "box@example.org"}},
        ScanCase{"DuplicatesKept",
                 "user@example.com user@example.com",
                 {"user@example.com", "user@example.com"}},
        ScanCase{"HighByteEndsLeftRun", "us\xE9r@example.com", {"r@example.com"}},
        ScanCase{"HighByteEndsRightRun", "user@example.com\xE9xyz", {"user@example.com"}},
        // Converted text's letter beyond ASCII joins a run into a longer word.
        ScanCase{"LetterBeforeTheLeftRun", "j\xFFrgen@example.de", {}},
        ScanCase{"LetterAfterTheRightRun", "user@example.com\xFFxyz", {}},
        ScanCase{"LetterBeforeMarks", "\xFF+ann@example.com", {}},
        ScanCase{"RunSharedByTwoAts",
                 "ann@example.com@example.org",
                 {"ann@example.com", "example.com@example.org"}},
        ScanCase{"ShortFirstOfTwo", "a@b@c.de", {"b@c.de"}},
        ScanCase{"LeftRunStartsWithDot", "see .user@example.com", {}},
        ScanCase{"DoubleAt", "user@@example.com", {}}, ScanCase{"NoDot", "user@example", {}},
        ScanCase{"FiveChars", "a@b.c", {}},
        ScanCase{"CaseKept", "USER@Example.COM", {"USER@Example.COM"}},
        ScanCase{"CharacterReference", "user&#64;example.com", {}}, ScanCase{"Empty", "", {}},
        ScanCase{"NoAt", "no address here.", {}}, ScanCase{"LoneAt", "@", {}},
        // Where the rules differ in what an address is.
        ScanCase{"FourCharsAfterLastDot", "user@example.test", {}, Found{"user@example.test"}},
        ScanCase{"LongLastLabel", "ann@example.online", {}, Found{"ann@example.online"}},
        ScanCase{
            "UnderscoreInDomain", "ann@my_host.example.com", {"ann@my_host.example.com"}, Found{}},
        ScanCase{"DigitsLastLabel", "user@1.2", {"user@1.2"}, Found{}},
        // A piece of a longer address is not one.
        ScanCase{"PlusInAWord", "user+news@example.com", {}, Found{"user+news@example.com"}},
        ScanCase{"ApostropheInAWord", "o'brien@example.org", {}, Found{"o'brien@example.org"}},
        ScanCase{"PercentInAWord",
                 "user%host@relay.example.org",
                 {},
                 Found{"user%host@relay.example.org"}},
        ScanCase{"TwoMarksInAWord", "ann+'news@example.com", {}, Found{"ann+'news@example.com"}},
        ScanCase{"PlusAfterADot", "ann.+news@example.com", {}, Found{"ann.+news@example.com"}},
        ScanCase{"PlusAfterAnAddress",
                 "ann@example.com+bob@example.org",
                 {"ann@example.com"},
                 Found{"ann@example.com", "example.com+bob@example.org"}},
        // Marks that only open a quote or stand apart do not count.
        ScanCase{"InApostrophes", "'ann@example.com'", {"ann@example.com"}},
        ScanCase{"ApostropheAfterABlank", "it is 'ann@example.com', not bob", {"ann@example.com"}},
        ScanCase{"PlusAfterABlank", "reach +ann@example.com", {"ann@example.com"}},
        ScanCase{"MarksAtTheStart", "+%'ann@example.com", {"ann@example.com"}},
        ScanCase{"AfterEquals", "email=ann@example.com&x=1", {"ann@example.com"}},
        ScanCase{"AfterQuotationMark", "to=\"ann@example.com\"", {"ann@example.com"}},
        ScanCase{"AfterColon", "mailto:ann@example.com", {"ann@example.com"}},
        ScanCase{"AfterOtherDelimiters",
                 "a/b@example.com c#d@example.com e!f@example.com",
                 {"b@example.com", "d@example.com", "f@example.com"}},
        // The sentence's dots and hyphens are not the address's.
        ScanCase{"SentenceDot", "Write to user@example.com.", {"user@example.com"}},
        ScanCase{"DotOnlyAtEnd", "Write to user@example.", {}},
        ScanCase{"Ellipsis", "ask ann@example.com...", {"ann@example.com"}},
        ScanCase{"DashAfter",
                 "ann@example.com-- or bob@example.org.-",
                 {"ann@example.com", "bob@example.org"}},
        ScanCase{"TwoDotsAfterOneLetter", "user@c..", {}},
        // The run between two '@'s still serves both, its dot left out
        // of the first address only.
        ScanCase{"DotBeforeTheNextAt",
                 "ann@example.com.@example.org",
                 {"ann@example.com", "example.com.@example.org"},
                 Found{"ann@example.com"}}),
    [](const testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ScannerTest, RandomTextsMatchThePlainRuleWholeAndStreamed) {
  std::mt19937 rng(20240611);
  const std::string alphabet = "abAB09._-@@@@ ,<>+'%\xE9\xFF";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(0, 40);
  for (const AddressRule rule : kRules) {
    StreamScanner scanner(rule);
    for (int round = 0; round < 3000; ++round) {
      std::string text(length(rng), ' ');
      for (char& c : text) c = alphabet[pick(rng)];
      SCOPED_TRACE('"' + text + "\" by the " + RuleName(rule));
      const Found plain = PlainScan(text, rule);
      ASSERT_EQ(ExtractAddresses(text, rule), plain);
      for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        ASSERT_EQ(ScanInPieces(scanner, text, {cut}), plain) << "cut at " << cut;
      }
      std::vector<std::size_t> sizes;
      for (std::size_t n = 0; n < text.size(); n += sizes.back()) sizes.push_back(rng() % 4);
      ASSERT_EQ(ScanInPieces(scanner, text, sizes), plain);
    }
  }
}

// Runs are walked many bytes at a time: every byte value, at every place
// within such a stretch on either side of the '@', must end a run or not
// exactly as the plain rule says.
TEST(ScannerTest, EveryByteValueAtEveryPlaceOfARun) {
  for (const AddressRule rule : kRules) {
    for (int value = 0; value < 256; ++value) {
      const char byte = static_cast<char>(value);
      for (std::size_t place = 0; place < 40; ++place) {
        std::string left(40, 'a');
        left[place] = byte;
        std::string right(40, 'b');
        right[place] = byte;
        for (const std::string& text :
             {"x " + left + "@example.com y", "x user@" + right + ".com y"}) {
          ASSERT_EQ(ScanWhole(text, rule), PlainScan(text, rule))
              << "byte " << value << " at " << place << " by the " << RuleName(rule);
        }
      }
    }
  }
}

TEST(ScannerTest, LongRunsWholeAndStreamed) {
  const std::string huge = std::string(65536, 'a') + "@" + std::string(65536, 'b') + ".com";
  const std::string marked = "a" + std::string(70000, '+') + "b@example.com";
  struct Long {
    std::string text;
    Found found;
    Found modern;
  };
  const Long cases[] = {
      {huge, {huge}, {huge}},
      {"x " + huge + " y@" + std::string(70000, 'c') + " z", {huge}, {huge}},
      {"ab.cd" + Repeat("@ab.cd", 20000), Found(20000, "ab.cd@ab.cd"), Found(20000, "ab.cd@ab.cd")},
      {"a" + Repeat("@a", 50000) + ".com", {"a@a.com"}, {"a@a.com"}},
      // However many marks stand between them, a word before the run makes
      // it the tail of a longer address.
      {marked, {}, {marked}},
      {" " + std::string(70000, '%') + "b@example.com.", {"b@example.com"}, {"b@example.com"}},
  };
  for (const AddressRule rule : kRules) {
    StreamScanner scanner(rule);
    for (const Long& c : cases) {
      SCOPED_TRACE(c.text.substr(0, 20) + " by the " + RuleName(rule));
      const Found& found = rule == AddressRule::kModern ? c.modern : c.found;
      ASSERT_EQ(ScanWhole(c.text, rule), found);
      for (std::size_t size : {1000, 4096, 65536, 65537}) {
        ASSERT_EQ(ScanInEqualPieces(scanner, c.text, size), found) << "pieces of " << size;
      }
      ASSERT_EQ(ScanInPieces(scanner, c.text, {65535, 2, 1, 0, 7}), found);
    }
  }
}

}  // namespace
}  // namespace zofrin
