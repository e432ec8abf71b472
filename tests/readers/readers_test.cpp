// The readers of file formats through the extraction's own path: each
// fixture gives exactly its addresses, plain text reads as it always has,
// and hostile files end with the program's message for them, bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "address/file_extract.h"
#include "address/scanner.h"
#include "readers/document_reader.h"
#include "tests/readers/reader_cases.h"
#include "tests/support/temp_files.h"

namespace zofrin {
namespace {

using test::kReaderCases;
using test::kReaderFixtures;

std::string Fixture(const std::string& name) { return kReaderFixtures + "/" + name; }

std::vector<std::string> Distinct(const StringArray& found) {
  std::set<std::string> distinct;
  for (std::size_t i = 0; i < found.Size(); ++i) distinct.emplace(found[i]);
  return {distinct.begin(), distinct.end()};
}

struct Outcome {
  std::vector<std::string> addresses;  // each once, in byte order
  std::vector<SourceProblem> problems;
};

// Extracts from `paths` as the dialog and zofrin-cli do, on two threads.
std::vector<Outcome> Extract(const std::vector<std::string>& paths, const FileReader* reader) {
  std::vector<Outcome> outcomes(paths.size());
  ExtractFromFiles<FileAddresses>(
      paths, 2,
      [&](std::size_t index, FileAddresses& result) {
        EXPECT_EQ(result.openCause, FileErrorCause::kNone) << paths[index];
        EXPECT_EQ(result.readCause, FileErrorCause::kNone) << paths[index];
        outcomes[index] = {Distinct(result.found), result.problems};
      },
      nullptr, AddressRule::kClassic, reader);
  return outcomes;
}

std::string Describe(const std::vector<SourceProblem>& problems) {
  std::string text;
  for (const SourceProblem& problem : problems)
    text += FileErrorText(problem.cause, problem.name) + "\n";
  return text;
}

TEST(DocumentReaderTest, EveryFormatGivesItsAddressesAndNothingElse) {
  std::vector<std::string> paths;
  for (const auto& entry : kReaderCases) paths.push_back(Fixture(entry.file));
  const DocumentReader reader;
  const std::vector<Outcome> outcomes = Extract(paths, &reader);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(outcomes[i].addresses, kReaderCases[i].addresses) << kReaderCases[i].file;
    EXPECT_EQ(Describe(outcomes[i].problems), "") << kReaderCases[i].file;
  }
}

// Decoded text takes no piece of a longer word: a letter beyond ASCII,
// whether the code page has it or not, joins the address it touches, while
// quotes, dashes, no-break spaces and ideographs stand apart. The same
// words as UTF-16, as UTF-8 mail and as a Latin-1 mail part.
TEST(DocumentReaderTest, DecodedTextTakesNoPieceOfALongerWord) {
  const std::u16string words =
      u"j\u00FCrgen@example.de ji\u0159i@example.cz ann@example.com\u00E9 "
      u"\u00ABbob@example.org\u00BB \u201Ccarol@example.org\u201D\u00A0"
      u"\u8054\u7CFBdave@example.com\u3002";
  std::string utf16 = "\xFF\xFE";
  for (const char16_t unit : words) {
    utf16 += static_cast<char>(unit & 0xFF);
    utf16 += static_cast<char>(unit >> 8);
  }
  const std::string mail =
      "From: x@example.net\nTo: y@example.net\nSubject: s\n"
      "Content-Type: text/plain; charset=utf-8\n\n"
      "j\xC3\xBCrgen@example.de \xC2\xAB"
      "bob@example.org\xC2\xBB\n";
  const std::string latin1 =
      "From: x@example.net\nTo: y@example.net\nSubject: s\n"
      "Content-Type: text/plain; charset=iso-8859-1\n\n"
      "j\xFCrgen@example.de \xAB"
      "bob@example.org\xBB\n";
  const std::vector<std::string> expected = {"bob@example.org", "carol@example.org",
                                             "dave@example.com"};
  const std::vector<std::string> inMail = {"bob@example.org", "x@example.net", "y@example.net"};
  test::TempDir dir;
  const std::vector<std::string> paths = {dir.File("words.txt"), dir.File("utf8.eml"),
                                          dir.File("latin1.eml")};
  test::WriteBytes(paths[0], utf16);
  test::WriteBytes(paths[1], mail);
  test::WriteBytes(paths[2], latin1);
  const DocumentReader reader;
  const std::vector<Outcome> outcomes = Extract(paths, &reader);
  EXPECT_EQ(outcomes[0].addresses, expected);
  EXPECT_EQ(outcomes[1].addresses, inMail);
  EXPECT_EQ(outcomes[2].addresses, inMail);
}

// The files every reader takes, read plainly, are read exactly as before:
// 512-byte blocks cut at their first zero byte. So are plain members of an
// archive, which the readers cut themselves.
TEST(DocumentReaderTest, PlainTextReadsAsWithoutReaders) {
  test::TempDir dir;
  std::mt19937 rng(11);
  std::vector<std::string> paths;
  const char* pieces[] = {"ann@example.com ",
                          "bob@exa",
                          "mple.org\n",
                          " <a href=\"mailto:x@y.com\">",
                          "\0",
                          "@",
                          ".",
                          "zz "};
  for (std::size_t size : {0, 15, 511, 512, 513, 2000, 70000}) {
    std::string bytes;
    while (bytes.size() < size) {
      const std::size_t pick = rng() % std::size(pieces);
      bytes += pick == 4 ? std::string(1, '\0') : std::string(pieces[pick]);
    }
    bytes.resize(size);
    paths.push_back(dir.File("plain" + std::to_string(size) + ".txt"));
    test::WriteBytes(paths.back(), bytes);
  }
  const DocumentReader reader;
  const std::vector<Outcome> read = Extract(paths, &reader);
  const std::vector<Outcome> plain = Extract(paths, nullptr);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(read[i].addresses, plain[i].addresses) << paths[i];
    // The same bytes as a member, handed to the readers' own plain reading.
    struct Sink final : SourceSink {
      StreamScanner scanner;
      std::set<std::string> found;
      void Add(std::string_view a) { found.emplace(a); }
      void Begin(std::string_view) override { scanner.Reset(); }
      void Text(std::string_view bytes) override {
        std::memcpy(scanner.Reserve(bytes.size()), bytes.data(), bytes.size());
        scanner.Commit(bytes.size(), [&](std::string_view a) { Add(a); });
      }
      void End(bool) override {
        scanner.Finish([&](std::string_view a) { Add(a); });
      }
      void Problem(FileErrorCause, std::string_view) override { ADD_FAILURE(); }
      bool Stopped() const override { return false; }
    } sink;
    reader.ReadBytes("member.txt", test::ReadBytes(paths[i]), sink);
    EXPECT_EQ(std::vector<std::string>(sink.found.begin(), sink.found.end()), plain[i].addresses)
        << paths[i];
  }
}

// Each hostile file ends with the message for it, naming the member inside
// an archive; what was read before the trouble stands, and the other files
// go on.
TEST(DocumentReaderTest, HostileFilesAreBoundedAndReported) {
  struct Case {
    const char* file;
    std::vector<std::string> addresses;
    FileErrorCause cause;
    std::string member;  // after "path: ", or empty
  };
  const std::vector<Case> cases = {
      // 2 GiB of zero bytes: the file is given up at the 1 GiB cap.
      {"hostile/bomb.zst", {"bomb.before@example.com"}, FileErrorCause::kTooLarge, ""},
      {"hostile/deep.zip",
       {},
       FileErrorCause::kTooDeep,
       "level39.zip: level38.zip: level37.zip: level36.zip: level35.zip: level34.zip: "
       "level33.zip: level32.zip: level31.zip"},
      {"hostile/damaged.docx",
       {"docx.para@example.com", "docx.split@example.com", "docx.table@example.org"},
       FileErrorCause::kDamaged,
       ""},
      {"hostile/truncated.txt.gz", {}, FileErrorCause::kDamaged, ""},
      {"hostile/damaged.pdf", {}, FileErrorCause::kDamaged, ""},
      {"hostile/encrypted.pdf", {}, FileErrorCause::kEncrypted, ""},
      {"hostile/encrypted.zip", {"open.zip@example.com"}, FileErrorCause::kEncrypted, "secret.txt"},
      // Beyond the page limit set below.
      {"hostile/many-pages.pdf", {"page.one@example.com"}, FileErrorCause::kTooSlow, ""},
      // A page that takes seconds to lay out is given up inside, at the
      // time limit set below; the address at its end is not reached.
      {"hostile/slow-page.pdf", {"quick.page@example.com"}, FileErrorCause::kTooSlow, ""},
      // Cut in the middle of an address: the one before the cut stands,
      // the cut one is not taken for a shorter address.
      {"hostile/cut.tar", {"first.person@example.com"}, FileErrorCause::kDamaged, "cut.txt"},
  };
  std::vector<std::string> paths;
  for (const Case& c : cases) paths.push_back(Fixture(c.file));
  paths.push_back(Fixture("plain.txt"));
  ReaderLimits limits;
  limits.maxPdfPages = 50;
  limits.maxPdfSeconds = 1;
  const DocumentReader reader(limits);
  const std::vector<Outcome> outcomes = Extract(paths, &reader);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    std::vector<std::string> found = outcomes[i].addresses;
    if (c.file == std::string("hostile/truncated.txt.gz")) {
      // Lines up to the cut, whole: the first and the one of the cut.
      ASSERT_GT(found.size(), 1000u);
      EXPECT_EQ(found.front(), "trunc.before@example.com");
      EXPECT_TRUE(std::all_of(found.begin() + 1, found.end(), [](const std::string& a) {
        return a.starts_with("trunc.line") && a.ends_with("@example.com");
      }));
      found.clear();
    }
    EXPECT_EQ(found, c.addresses) << c.file;
    const std::string name = c.member.empty() ? paths[i] : paths[i] + ": " + c.member;
    EXPECT_EQ(Describe(outcomes[i].problems), FileErrorText(c.cause, name) + "\n") << c.file;
  }
  EXPECT_EQ(outcomes.back().addresses,
            std::vector<std::string>({"plain.one@example.com", "plain.two@example.org"}));
}

// A member passed over in a compressed stream is decompressed to pass it,
// and counts towards the cap like a member read: 2 GiB behind a compound
// file end the file at 1 GiB.
TEST(DocumentReaderTest, PassingOverAMemberCountsTowardsTheCap) {
  const std::string file = Fixture("hostile/skipped.tar.zst");
  const DocumentReader reader;
  const std::vector<Outcome> outcomes = Extract({file}, &reader);
  EXPECT_TRUE(outcomes[0].addresses.empty());
  EXPECT_EQ(Describe(outcomes[0].problems),
            FileErrorText(FileErrorCause::kEncrypted, file + ": a.docx") + "\n" +
                FileErrorText(FileErrorCause::kTooLarge, file + ": a.docx") + "\n");
}

// Office documents give the text a reader sees: no layout numbers glued to
// an address, tabs and hyphens of their own kind kept, and a note's number
// or a comment's author kept apart from the word before it.
TEST(DocumentReaderTest, OfficeTextIsTheDocumentsTextAlone) {
  const DocumentReader reader;
  const std::vector<Outcome> outcomes =
      Extract({Fixture("layout/layout.docx"), Fixture("layout/notes.odt")}, &reader);
  EXPECT_EQ(outcomes[0].addresses,
            std::vector<std::string>({"ann-lee@example.com", "ann@example.com", "sales@acme.com"}));
  EXPECT_EQ(outcomes[1].addresses,
            std::vector<std::string>({"bob@example.org", "carol@example.org"}));
  EXPECT_TRUE(outcomes[0].problems.empty() && outcomes[1].problems.empty());
}

// A Cancel is heard inside a file: reading the 2 GiB bomb stops long
// before its cap, an mbox file after its first message, an archive after
// its first member.
TEST(DocumentReaderTest, CancelStopsInsideAFile) {
  struct Sink final : SourceSink {
    std::vector<std::string> begun;
    std::vector<FileErrorCause> problems;
    mutable int asked = 0;
    void Begin(std::string_view name) override { begun.emplace_back(name); }
    void Text(std::string_view) override {}
    void End(bool) override {}
    void Problem(FileErrorCause cause, std::string_view) override { problems.push_back(cause); }
    bool Stopped() const override { return ++asked > 3; }
  };
  const DocumentReader reader;
  for (const char* file : {"hostile/bomb.zst", "archive.mbox", "bundle.zip", "nested.tar.gz"}) {
    Sink sink;
    reader.Read(Fixture(file), sink);
    EXPECT_LE(sink.begun.size(), 1u) << file;
    EXPECT_TRUE(sink.problems.empty()) << file;
  }
}

// The progress window names what is being read, the archive member too.
TEST(DocumentReaderTest, SourcesAreNamedByFileAndMember) {
  struct Sink final : SourceSink {
    std::vector<std::string> begun;
    void Begin(std::string_view name) override { begun.emplace_back(name); }
    void Text(std::string_view) override {}
    void End(bool) override {}
    void Problem(FileErrorCause, std::string_view) override {}
    bool Stopped() const override { return false; }
  };
  const DocumentReader reader;
  Sink sink;
  const std::string zip = Fixture("bundle.zip");
  reader.Read(zip, sink);
  EXPECT_EQ(sink.begun,
            std::vector<std::string>({zip + ": readme.txt", zip + ": 2024/03.eml",
                                      zip + ": site/index.html", zip + ": letter.odt"}));
  sink.begun.clear();
  const std::string tar = Fixture("nested.tar.gz");
  reader.Read(tar, sink);
  EXPECT_EQ(sink.begun,
            std::vector<std::string>({tar + ": top.txt", tar + ": inner.zip: deep/list.txt.gz"}));
}

// Content decides, not the name; a few texts that only look like a format
// stay plain.
TEST(DocumentReaderTest, RecognisesByContent) {
  const DocumentReader reader;
  struct Case {
    std::string_view head;
    bool recognised;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"From: ann@example.com\nTo: bob@example.org\n\nHello\n", true},
      {"From ann@example.com Tue Mar  5 10:00:00 2024\nFrom: a\nDate: today\n\nx\n", true},
      {"Subject: notes\n\nann@example.com\n", false},  // one header is no mail
      {"Dear Ann,\nFrom: the team\nTo: all\n", false},
      {"<html><body>ann@example.com</body></html>", false},
      {"PK\x03\x04"sv, true},
      {"\x1F\x8B\x08\x00"sv, true},
      {"%PDF-1.7\n", true},
      {"Files of this kind begin with %PDF-1.7; ask ann@example.com.\n", false},
      {"\xFF\xFEh\0i\0"sv, true},
      {"a\0n\0n\0@\0e\0x\0.\0c\0o\0m\0"sv, true},
      {"binary\0\x01\x02\x03\x04\x05\x06\x07\x08\x09"sv, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reader.Recognises("file.txt", c.head), c.recognised) << c.head;
  }
}

}  // namespace
}  // namespace zofrin
