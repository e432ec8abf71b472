#include "address/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace zofrin {
namespace {

std::string AllBytes() {
  std::string bytes(256, '\0');
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
  return bytes;
}

TEST(CodepageTest, EveryByteSurvivesARoundTrip) {
  const std::string bytes = AllBytes();
  const std::u16string wide = Cp1252ToUtf16(bytes);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(Utf16ToCp1252(wide), bytes);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(bytes)), bytes);
}

TEST(CodepageTest, KnownCharacters) {
  EXPECT_EQ(Cp1252ToUtf16("\x80\xE9"
                          "a"),
            u"\u20AC\u00E9a");
  EXPECT_EQ(Cp1252ToUtf8("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9");
  EXPECT_EQ(Utf16ToCp1252(u"\u0160\u2122"), "\x8A\x99");
  // Long ASCII runs between characters that shrink, and at the end.
  EXPECT_EQ(Utf8ToCp1252("\xC3\xA9"
                         "abcdefghijklmnop\xE2\x82\xAC"
                         "qrstuvwxyz"),
            "\xE9"
            "abcdefghijklmnop\x80"
            "qrstuvwxyz");
}

TEST(CodepageTest, WhatTheCodePageLacksBecomesAQuestionMark) {
  EXPECT_EQ(Utf16ToCp1252(u"a\u0416b"), "a?b");
  EXPECT_EQ(Utf16ToCp1252(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a?b");
  EXPECT_EQ(Utf16ToCp1252(std::u16string(u"a") + char16_t(0xDC00)), "a?");
  EXPECT_EQ(Utf16ToCp1252(u"a\U0001F600b"), "a?b");
  EXPECT_EQ(Utf8ToCp1252("a\xD0\x96"
                         "b"),
            "a?b");
  EXPECT_EQ(Utf8ToCp1252("a\xF0\x9F\x98\x80"
                         "b"),
            "a?b");
  EXPECT_EQ(Utf8ToCp1252("a\xC3"
                         "b"),
            "a?b");  // a lead byte without its follower
}

// Text made for scanning: letters beyond ASCII of scripts that part words
// with blanks become the stand-in letter, whether the code page has them or
// not; other characters stay as the code page has them, or become blanks.
TEST(CodepageTest, ScanTextMarksLettersAndPartsTheRest) {
  const std::string letter(1, kLetterStandIn);
  struct Case {
    std::u16string text;
    std::string scanned;
  };
  const Case cases[] = {
      {u"ann@x.com", "ann@x.com"},
      {u"j\u00FCrgen", "j" + letter + "rgen"},                      // ü, in the code page
      {u"ji\u0159\u00ED", "ji" + letter + letter},                  // ř and í
      {u"\u0416\u03A9\u0161", letter + letter + letter},            // Cyrillic, Greek, š
      {u"e\u0301", "e" + letter},                                   // a combining accent
      {u"\u00AB\u201C\u00A0\u2014\u00D7", "\xAB\x93\xA0\x97\xD7"},  // « “ nbsp — ×
      {u"\u8054\u7CFB\u3002", "   "},  // ideographs and their full stop
      {u"a\U0001F600b", "a b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16ToScanText(c.text), c.scanned);
  // The same from UTF-8, where a byte that is not UTF-8 becomes a blank, and
  // from text known to be in the code page.
  std::string scanned;
  const std::string utf8 =
      "j\xC3\xBCrgen \xE2\x80\x9C"
      "ann\xE2\x80\x9D \xE8\x81\x94\xC3x";
  AppendUtf8AsScanText(scanned, utf8);
  EXPECT_EQ(Utf8ToScanText(utf8), scanned);
  EXPECT_EQ(scanned, "j" + letter +
                         "rgen \x93"
                         "ann\x94   x");
  scanned.clear();
  AppendCp1252AsScanText(scanned, "j\xFCrgen \x93\xE9\x94");
  EXPECT_EQ(scanned, "j" + letter + "rgen \x93" + letter + "\x94");
}

}  // namespace
}  // namespace zofrin
