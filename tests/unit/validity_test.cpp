#include "address/validity.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace zofrin {
namespace {

using test::Bytes;

// One table row: the case name, the address text and whether that text should be accepted.
struct ValidityCase {
  // Serves both as the generated test name suffix and as the printed form of the parameter, so it
  // must be unique within its table and contain only letters, digits and underscores, as gtest
  // requires of test names.
  const char* name;
  // Held as std::string rather than a C string so rows can carry an embedded zero byte and a
  // 100000-character local part.
  std::string text;
  bool valid;
};

// gtest finds this overload by argument-dependent lookup when it prints a parameter; printing only
// the name keeps failure and listing output short, even for the 100000-character row.
void PrintTo(const ValidityCase& c, std::ostream* out) { *out << c.name; }

// Fixture for the table checked without passing a rule.
class ValidityTest : public testing::TestWithParam<ValidityCase> {};

TEST_P(ValidityTest, Decides) {
  // Streams the text in quotes on failure, so stray spaces like those in the LeadingSpace and
  // TrailingSpace rows show in the message.
  EXPECT_EQ(IsValidAddress(GetParam().text), GetParam().valid) << '"' << GetParam().text << '"';
}

// A std::string made straight from a literal ends at its first zero byte, so the ZeroByte row goes
// through Bytes instead. The lambda at the end turns each row's name into the test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidityTest,
    testing::Values(
        ValidityCase{"Plain", "user@example.com", true}, ValidityCase{"Empty", "", false},
        ValidityCase{"AtFirst", "@example.com", false}, ValidityCase{"FiveChars", "a@b.c", false},
        ValidityCase{"SixChars", "ab@c.d", true}, ValidityCase{"NoAt", "userexample.com", false},
        ValidityCase{"AtLast", "userex@", false},
        ValidityCase{"SpaceInLocal", "first last@example.com", false},
        ValidityCase{"LeadingSpace", " user@example.com", false},
        ValidityCase{"TrailingSpace", "user@example.com ", false},
        ValidityCase{"SecondAt", "user@mail@example.com", false},
        ValidityCase{"Plus", "user+news@example.com", false},
        ValidityCase{"HighByteInLocal", "us\xE9r@example.com", false},
        ValidityCase{"HighByteInDomain", "user@ex\xE4mple.com", false},
        ValidityCase{"ZeroByte", Bytes("user@exa\0mple.com"), false},
        ValidityCase{"NoDotInDomain", "user@examplecom", false},
        ValidityCase{"LocalStartsWithDot", ".user@example.com", false},
        ValidityCase{"DomainStartsWithDot", "user@.example.com", false},
        ValidityCase{"LocalEndsWithItsOnlyDot", "user.@example.com", false},
        ValidityCase{"LocalEndsWithSecondDot", "us.er.@example.com", true},
        ValidityCase{"DomainEndsWithItsOnlyDot", "user@example.", false},
        ValidityCase{"DomainEndsWithSecondDot", "user@example.com.", true},
        ValidityCase{"DomainEndsWithTwoDots", "user@c..", true},
        ValidityCase{"FourCharsAfterLastDot", "user@example.test", false},
        ValidityCase{"FourCharsAfterLastOfTwoDots", "user@a.b.info", false},
        ValidityCase{"ThreeCharsAfterLastDot", "user@example.org", true},
        ValidityCase{"OneCharAfterLastDot", "ab@cd.e", true},
        ValidityCase{"ConsecutiveDots", "user@exa..mple.com", true},
        ValidityCase{"UpperCase", "USER@EXAMPLE.COM", true},
        ValidityCase{"MarksAndDigits", "-us_er-1@ex-ample_2.c0m", true},
        ValidityCase{"DigitsOnlyDomain", "user@1.2", true},
        ValidityCase{"LongLocalPart", std::string(100000, 'a') + "@b.cd", true}),
    [](const testing::TestParamInfo<ValidityCase>& info) { return info.param.name; });

// Fixture for the same Decides check under AddressRule::kModern; its row names repeat those of the
// first table, which gtest allows because the suites differ.
class ModernValidityTest : public testing::TestWithParam<ValidityCase> {};

TEST_P(ModernValidityTest, Decides) {
  // Same comparison as the first suite, but with the modern rule passed explicitly.
  EXPECT_EQ(IsValidAddress(GetParam().text, AddressRule::kModern), GetParam().valid)
      << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModernValidityTest,
    testing::Values(ValidityCase{"Plain", "user@example.com", true},
                    ValidityCase{"Plus", "user+news@example.com", true},
                    ValidityCase{"Apostrophe", "o'brien@example.ie", true},
                    ValidityCase{"Percent", "user%host@relay.example.org", true},
                    ValidityCase{"MarksFirstAndLast", "+'%@example.com", true},
                    ValidityCase{"DotsAndMarks", "first.last_-x@example.com", true},
                    ValidityCase{"LongLastLabel", "ann@example.international", true},
                    ValidityCase{"ManyLabels", "ann@mail.ex-ample.co.uk", true},
                    ValidityCase{"DigitLabels", "ann@123.4example.io", true},
                    ValidityCase{"SixChars", "a@b.cd", true},
                    ValidityCase{"UpperCase", "ANN@EXAMPLE.COM", true},
                    ValidityCase{"LongLocalPart", std::string(100000, 'a') + "@b.cd", true},
                    ValidityCase{"Empty", "", false},
                    ValidityCase{"NoAt", "userexample.com", false},
                    ValidityCase{"AtFirst", "@example.com", false},
                    ValidityCase{"AtLast", "user@", false},
                    ValidityCase{"SecondAt", "user@mail@example.com", false},
                    ValidityCase{"DoubleAt", "user@@example.com", false},
                    ValidityCase{"LocalStartsWithDot", ".user@example.com", false},
                    ValidityCase{"LocalEndsWithDot", "user.@example.com", false},
                    ValidityCase{"LocalEndsWithSecondDot", "us.er.@example.com", false},
                    ValidityCase{"TwoDotsInLocal", "us..er@example.com", false},
                    ValidityCase{"NoDotInDomain", "user@localhost", false},
                    ValidityCase{"DomainStartsWithDot", "user@.example.com", false},
                    ValidityCase{"DomainEndsWithDot", "user@example.com.", false},
                    ValidityCase{"TwoDotsInDomain", "user@exa..mple.com", false},
                    ValidityCase{"LabelStartsWithHyphen", "user@-example.com", false},
                    ValidityCase{"LabelEndsWithHyphen", "user@example-.com", false},
                    ValidityCase{"LastLabelHyphen", "user@example.c-m", false},
                    ValidityCase{"UnderscoreInDomain", "user@ex_ample.com", false},
                    ValidityCase{"MarkInDomain", "user@exam+ple.com", false},
                    ValidityCase{"OneLetterLastLabel", "user@example.c", false},
                    ValidityCase{"DigitInLastLabel", "user@example.c0m", false},
                    ValidityCase{"DigitsOnlyLastLabel", "user@1.2", false},
                    ValidityCase{"AddressLiteral", "user@[192.0.2.1]", false},
                    ValidityCase{"QuotedLocalPart", "\"ann\"@example.com", false},
                    ValidityCase{"SpaceInLocal", "first last@example.com", false},
                    ValidityCase{"LeadingSpace", " user@example.com", false},
                    ValidityCase{"TrailingSpace", "user@example.com ", false},
                    ValidityCase{"HighByteInLocal", "us\xE9r@example.com", false},
                    ValidityCase{"HighByteInDomain", "user@ex\xE4mple.com", false},
                    ValidityCase{"ZeroByte", Bytes("user@exa\0mple.com"), false},
                    // The marks text puts around addresses stay delimiters.
                    ValidityCase{"Equals", "email=ann@example.com", false},
                    ValidityCase{"Slash", "a/b@example.com", false},
                    ValidityCase{"Question", "a?b@example.com", false},
                    ValidityCase{"Ampersand", "a&b@example.com", false},
                    ValidityCase{"Braces", "{ann}@example.com", false},
                    ValidityCase{"Bar", "a|b@example.com", false},
                    ValidityCase{"Exclamation", "a!b@example.com", false},
                    ValidityCase{"Hash", "a#b@example.com", false},
                    ValidityCase{"Dollar", "a$b@example.com", false}),
    [](const testing::TestParamInfo<ValidityCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zofrin
