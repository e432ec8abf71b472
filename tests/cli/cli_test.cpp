// End-to-end tests of zofrin-cli: each runs the built program in a fresh
// temporary folder and checks its exit status and the exact bytes of its
// output, its messages and the files it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "address/address_set.h"
#include "address/file_error.h"
#include "address/list_file.h"
#include "generated/build_info.h"
#include "tests/readers/reader_cases.h"
#include "tests/support/as_nobody_gtest.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;
using zofrin::AddressSet;

using CliResult = zofrin::test::ProcessResult;

// Runs zofrin-cli with `args`, feeding it `input` on standard input. With
// `stdoutPath`, standard output goes to that file instead of being captured.
CliResult RunCli(const std::vector<std::string>& args, std::string_view input = {},
                 const char* stdoutPath = nullptr) {
  // The child's argv begins with the built program's path, and the test's own arguments follow it.
  std::vector<std::string> argv = {ZOFRIN_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  // The child gets 60 seconds. With stdoutPath null, its standard output is captured into
  // result.out.
  CliResult result = zofrin::test::RunProcess(argv, input, 60, stdoutPath);
  // EXPECT rather than ASSERT, so that the result is still returned and the caller's own checks
  // run and report as well.
  EXPECT_FALSE(result.timedOut) << "zofrin-cli ran for more than a minute";
  return result;
}

// The list-file bytes of a set that received the keys in this order.
std::string ListBytes(std::initializer_list<std::string_view> keys) {
  // Each key is stored with an empty value. The written bytes depend on the order of the Store
  // calls, which is why callers pass keys in the order they mean.
  AddressSet set;
  for (std::string_view key : keys) set.Store(key, {});
  return zofrin::WriteListBytes(set);
}

// One short string of a list file, for files the program would not write.
std::string Str(std::string_view text) {
  // One length byte, then the bytes themselves. The cast to char keeps only the low eight bits of
  // the size, so every text passed here is under 256 bytes.
  return static_cast<char>(text.size()) + std::string(text);
}

// The same as a wide string (UTF-16), as older writers produced them.
std::string WideStr(std::string_view text) {
  // The marker FF FE FF comes first, then one byte that counts characters, then each character
  // followed by a zero byte. For example, "ab" becomes FF FE FF 02 'a' 00 'b' 00. Only ASCII text
  // comes out right this way.
  std::string bytes = "\xFF\xFE\xFF";
  bytes += static_cast<char>(text.size());
  for (char c : text) (bytes += c) += '\0';
  return bytes;
}

class CliTest : public ::testing::Test {
 protected:
  // A child that exits before taking all of its standard input would otherwise raise SIGPIPE on
  // the test's write and end the whole test run. Ignored, the write fails instead.
  static void SetUpTestSuite() { ::signal(SIGPIPE, SIG_IGN); }

  // A name inside this test's own temporary folder. Each test gets a fresh fixture, so the files
  // of one test never meet another's.
  std::string Path(std::string_view name) const { return m_dir.File(name); }

  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::string path = Path(name);
    zofrin::test::WriteBytes(path, bytes);
    return path;
  }

  // Static because it reads any path, including files the program wrote outside the fixture's
  // helpers.
  static std::string Read(const std::string& path) { return zofrin::test::ReadBytes(path); }

  // The names in the folder, sorted, to see that nothing was left behind.
  std::vector<std::string> Names() const { return m_dir.Names(); }

  // Names() and Path() both look into this folder. Many tests compare Names() at their end to
  // prove that no temporary or half-written file was left.
  zofrin::test::TempDir m_dir;
};

// Every line, the last one included, gets `end` after it. Lines({"a", "b"}) is "a\nb\n", and with
// end ",\r\n" it is "a,\r\nb,\r\n".
std::string Lines(std::initializer_list<std::string_view> lines, std::string_view end = "\n") {
  std::string text;
  for (std::string_view line : lines) (text += line) += end;
  return text;
}

// ---------------------------------------------------------------- validate

TEST_F(CliTest, ValidatePrintsPassingOrFailingTexts) {
  // `exit` is 1 when any argument fails the rule and 0 otherwise, whether or not --invalid is
  // given.
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int exit;
  };
  const Case cases[] = {
      {{"validate", "ann@example.com", "USER@Example.COM"},
       Lines({"ann@example.com", "USER@Example.COM"}),
       0},
      {{"validate", "ann@example.com", "a@b.c", "user@example.test"},
       Lines({"ann@example.com"}),
       1},
      {{"validate", "--invalid", "ann@example.com", "a@b.c", "x y@example.com"},
       Lines({"a@b.c", "x y@example.com"}),
       1},
      {{"validate", "--invalid", "ann@example.com"}, "", 0},
      // "--" lets a text that begins with '-' through.
      {{"validate", "--", "-ann@example.com"}, Lines({"-ann@example.com"}), 0},
  };
  for (const Case& c : cases) {
    // The trace names the second argument, which for the --invalid cases is the option itself.
    SCOPED_TRACE(c.args[1]);
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit, c.exit);
  }
}

TEST_F(CliTest, ValidateSplitsStandardInputAtLineFeeds) {
  // One CR before a LF is dropped, a second one stays; an empty line is a
  // text that fails; the last line counts without its LF.
  const std::string input = "ann@example.com\r\nbad\n\neve@example.org\r\r\nlast@example.net";
  CliResult r = RunCli({"validate"}, input);
  EXPECT_EQ(r.out, Lines({"ann@example.com", "last@example.net"}));
  EXPECT_EQ(r.exit, 1);
  r = RunCli({"validate", "--invalid"}, input);
  // The empty line prints as an empty line. eve's line keeps one CR because only one CR before the
  // LF is removed.
  EXPECT_EQ(r.out, Lines({"bad", "", "eve@example.org\r"}));
  EXPECT_EQ(r.exit, 1);
  // Empty input has no lines at all, not one empty line, so nothing fails and the exit is 0.
  r = RunCli({"validate"}, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit, 0);
}

TEST_F(CliTest, ValidateKeepsLinesWholeAcrossLargeInput) {
  // Several megabytes, so that lines straddle the pieces input is read in.
  std::string input, expected;
  // Each line is about 23 bytes, so 200000 lines come to roughly 4.7 MB, far more than any single
  // read takes in.
  for (int i = 0; i < 200000; ++i) {
    const std::string address = "user" + std::to_string(i) + "@example.com";
    input += address + "\r\n";
    expected += address + "\n";
  }
  const CliResult r = RunCli({"validate"}, input);
  EXPECT_EQ(r.exit, 0);
  // EXPECT_TRUE on == rather than EXPECT_EQ, so that a failure does not print megabytes of both
  // texts.
  EXPECT_TRUE(r.out == expected) << "output differs";
}

// ----------------------------------------------------------------- extract

constexpr std::string_view kMixedText =
    "From: bob@example.com\nCc: Bob@example.com, <amy@example.com>\n"
    "again bob@example.com; not a@b.c or user@example\n";

TEST_F(CliTest, ExtractOrderUniqueAndSorted) {
  const std::string file = Write("mail.txt", kMixedText);
  struct Case {
    std::vector<std::string> options;
    std::string out;
  };
  const Case cases[] = {
      {{}, Lines({"bob@example.com", "Bob@example.com", "amy@example.com", "bob@example.com"})},
      {{"--unique"}, Lines({"bob@example.com", "Bob@example.com", "amy@example.com"})},
      {{"--sorted"},
       Lines({"amy@example.com", "Bob@example.com", "bob@example.com", "bob@example.com"})},
      {{"--sorted", "--unique"}, Lines({"amy@example.com", "Bob@example.com", "bob@example.com"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    // The options come before the file, so that pop_back below removes only the file and leaves
    // the same options to read standard input.
    std::vector<std::string> args = {"extract"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(file);
    CliResult r = RunCli(args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.exit, 0);
    // The same from standard input.
    args.pop_back();
    r = RunCli(args, kMixedText);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(CliTest, ExtractReportsAnUnreadableFileAndGoesOn) {
  const std::string first = Write("a.txt", "ann@example.com");
  const std::string missing = Path("missing.txt");
  const std::string folder = Path("folder");
  fs::create_directory(folder);
  const std::string last = Write("b.txt", "eve@example.org");
  // The missing file and the folder are each reported, and reading goes on to the next name.
  // Output and messages keep the argument order.
  const CliResult r = RunCli({"extract", first, missing, folder, last});
  EXPECT_EQ(r.out, Lines({"ann@example.com", "eve@example.org"}));
  // A missing path gets the not-found text, and a folder gets the access-denied text.
  EXPECT_EQ(r.err, "zofrin-cli: " + missing + " was not found.\nzofrin-cli: Access to " + folder +
                       " was denied.\n");
  // Any failed file makes the exit 1, even though the addresses of the other files were printed.
  EXPECT_EQ(r.exit, 1);
}

TEST_F(CliTest, ExtractScansEachFileOnItsOwn) {
  const std::string head = Write("head.txt", "write to ann@exa");
  const std::string tail = Write("tail.txt", "mple.com today");
  // Neither half is an address by itself. Each file's text ends where the file ends, so ann@exa
  // and mple.com never meet.
  CliResult r = RunCli({"extract", head, tail});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit, 0);
  // Joined into one text, the two halves make an address.
  r = RunCli({"extract"}, "write to ann@example.com today");
  EXPECT_EQ(r.out, Lines({"ann@example.com"}));
}

// A file is read in blocks of 512 bytes. A zero byte drops the rest of its own block only, while
// standard input stops at its first zero.
TEST_F(CliTest, ExtractCutsFileBlocksButStandardInputAtTheFirstZero) {
  // Block 0 holds "ann@exa", a zero byte and filler; block 1 goes on with the
  // rest of the address. A file drops only the rest of block 0, standard
  // input everything after its first zero byte.
  std::string bytes = "x ann@exa";
  // std::string's += keeps the zero byte, where a literal containing \0 would have been cut at it.
  bytes += '\0';
  bytes += "junk eve@example.org";
  // Filling with 'z' up to 512 makes the first block end exactly here, so "mple.com" opens block
  // 1.
  bytes.resize(512, 'z');
  bytes += "mple.com and kim@example.net\n";
  const std::string file = Write("zeros.bin", bytes);
  CliResult r = RunCli({"extract", file});
  EXPECT_EQ(r.out, Lines({"ann@example.com", "kim@example.net"}));
  EXPECT_EQ(r.exit, 0);
  // The same bytes on standard input stop after "x ann@exa", so nothing is found.
  r = RunCli({"extract"}, bytes);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit, 0);
  // "-" among files reads standard input in its place.
  r = RunCli({"extract", file, "-"}, "amy@example.com\0kim@example.net"sv);
  EXPECT_EQ(r.out, Lines({"ann@example.com", "kim@example.net", "amy@example.com"}));
}

// Files recognised by content: the readers' fixture table, each file once;
// --plain reads every file as plain bytes again.
TEST_F(CliTest, ExtractReadsTheFilesPeopleKeepAddressesIn) {
  // Turns the output into a sorted set of lines, so that the fixture table's `addresses` must
  // themselves be sorted and unique to compare equal. A last line without a LF would be ignored.
  auto distinct = [](const std::string& out) {
    std::set<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.emplace(out.substr(start, end - start));
    }
    return std::vector<std::string>(lines.begin(), lines.end());
  };
  // Every fixture must read with no message and exit 0, so a reader that reports a problem for a
  // good file fails here.
  for (const zofrin::test::ReaderCase& entry : zofrin::test::kReaderCases) {
    const CliResult r = RunCli({"extract", zofrin::test::kReaderFixtures + "/" + entry.file});
    EXPECT_EQ(distinct(r.out), entry.addresses) << entry.file;
    EXPECT_EQ(r.err, "") << entry.file;
    EXPECT_EQ(r.exit, 0) << entry.file;
  }
  // With --plain these four fixtures must print nothing. Their addresses therefore appear only in
  // their encoded or compressed form, never as plain bytes.
  for (const char* file : {"report.docx", "addresses-utf16.csv", "note.txt.gz", "document.pdf"}) {
    const CliResult r = RunCli({"extract", "--plain", zofrin::test::kReaderFixtures + "/" + file});
    EXPECT_EQ(r.out, "") << file;
    EXPECT_EQ(r.exit, 0) << file;
  }
}

// A hostile file gets its message, naming the member inside an archive; the
// other files go on; memory stays small while a bomb expands.
TEST_F(CliTest, ExtractBoundsHostileFiles) {
  // The bomb comes first, so the test also shows that the files after it are still read.
  const std::string dir = zofrin::test::kReaderFixtures;
  const CliResult r = RunCli(
      {"extract", dir + "/hostile/bomb.zst", dir + "/hostile/encrypted.zip", dir + "/plain.txt"});
  // bomb.before comes from the text the bomb yields before its expansion bound is reached.
  // open.zip comes from the readable member of the encrypted archive.
  EXPECT_EQ(r.out, Lines({"bomb.before@example.com", "open.zip@example.com",
                          "plain.one@example.com", "plain.two@example.org"}));
  // The bomb is reported by its path alone. The encrypted member is reported as "archive: member".
  EXPECT_EQ(r.err, "zofrin-cli: " + dir +
                       "/hostile/bomb.zst expands to more than 1 GB; the rest of the file was "
                       "not read.\n"
                       "zofrin-cli: " +
                       dir +
                       "/hostile/encrypted.zip: secret.txt is encrypted and could not be read.\n");
  EXPECT_EQ(r.exit, 1);
  // peakRssKib is in KiB, so the bound is 128 MiB for the whole run, bomb included.
  EXPECT_LT(r.peakRssKib, 128 * 1024);
}

// Without --into, nothing is printed per address. The report line alone goes to standard output.
TEST_F(CliTest, ExtractIntoCreatesAndMergesIntoAList) {
  const std::string mail = Write("mail.txt", kMixedText);
  const std::string list = Path("list.lse");
  CliResult r = RunCli({"extract", "--into", list, mail});
  // Found counts every find, the repeated bob included. New counts the keys not already in the
  // list. Total is the list's size after the merge.
  EXPECT_EQ(r.out, "found 4, new 3, total 3\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit, 0);
  // The keys are stored in the order found, with empty values, the same bytes that ListBytes gives
  // for that order.
  EXPECT_EQ(Read(list), ListBytes({"bob@example.com", "Bob@example.com", "amy@example.com"}));

  // Into an existing list: a key found again keeps its place and loses the
  // value it had; new keys come in the order found.
  AddressSet set;
  // A list with values, to show what a merge does to an entry that was already present.
  set.Store("amy@example.com", "kept as read");
  set.Store("zed@example.com", "untouched");
  Write("list.lse", zofrin::WriteListBytes(set));
  // "-" reads the text from standard input. amy appears twice there, ann once.
  r = RunCli({"extract", "--into", list, "-"}, "amy@example.com ann@example.com amy@example.com");
  // found 3 is amy, ann, amy. new 1 is ann, since amy was present. total 3 is amy, zed and ann.
  EXPECT_EQ(r.out, "found 3, new 1, total 3\n");
  set.Store("amy@example.com", {});
  set.Store("ann@example.com", {});
  // Storing amy again with an empty value, and ann after it, gives the expected bytes: amy keeps
  // its place but loses "kept as read", and zed keeps "untouched".
  EXPECT_EQ(Read(list), zofrin::WriteListBytes(set));
}

TEST_F(CliTest, ExtractIntoLeavesADamagedListAlone) {
  // A count of one with no entry after it is damaged, not empty.
  const std::string damaged = Write("damaged.lse", std::string("\x01\x00", 2));
  const std::string mail = Write("mail.txt", kMixedText);
  const CliResult r = RunCli({"extract", "--into", damaged, mail});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zofrin-cli: " + damaged + ": Unexpected file format.\n");
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(Read(damaged), std::string("\x01\x00", 2));
  // No temporary file remains beside the list after the refusal.
  EXPECT_EQ(Names(), (std::vector<std::string>{"damaged.lse", "mail.txt"}));
}

// The missing file comes first, so the merge has to happen after a failure has already been
// reported.
TEST_F(CliTest, ExtractIntoStillMergesWhenAFileFails) {
  const std::string mail = Write("mail.txt", "ann@example.com");
  const std::string list = Path("list.lse");
  const CliResult r = RunCli({"extract", "--into", list, Path("missing.txt"), mail});
  EXPECT_EQ(r.out, "found 1, new 1, total 1\n");
  // The merge is written and reported, but the exit stays 1 because one input failed.
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(Read(list), ListBytes({"ann@example.com"}));
}

// -------------------------------------------------------------------- list

TEST_F(CliTest, ListPrintsKeysInFileOrderOnce) {
  // Written by another program: a key twice, two keys that differ only in
  // letter case, and wide strings.
  const std::string list = Write(
      "list.lse", std::string("\x06\x00", 2) + Str("zed@example.com") + Str("") +
                      WideStr("wide@example.com") + Str("") + Str("ann@example.com") + Str("") +
                      Str("zed@example.com") + Str("x") + WideStr("Ann@example.com") +
                      WideStr("value") + WideStr("wide@example.com") + Str(""));
  // The two-byte count says six entries. Their keys are zed, wide, ann, zed, Ann and wide, so four
  // distinct keys remain. A repeated key keeps its first place, and the key's string form does not
  // matter.
  CliResult r = RunCli({"list", list});
  // "ann" and "Ann" are two addresses: letter case is never folded.
  EXPECT_EQ(r.out,
            Lines({"zed@example.com", "wide@example.com", "ann@example.com", "Ann@example.com"}));
  EXPECT_EQ(r.exit, 0);
  // In byte order, "Ann" precedes "ann", and both precede w and z.
  r = RunCli({"list", "--sorted", list});
  EXPECT_EQ(r.out,
            Lines({"Ann@example.com", "ann@example.com", "wide@example.com", "zed@example.com"}));
  // Options may come after the file name. The count is of distinct keys: 4, not 6.
  r = RunCli({"list", list, "--count"});
  EXPECT_EQ(r.out, "4\n");
}

// zofrin-cli's output and errors on a terminal (a pseudo-terminal in raw
// mode, so that what arrives is what was written), or "" when none can be
// had.
std::string OnTerminal(const std::vector<std::string>& args) {
  // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // An empty result tells the caller that no terminal is to be had, and the caller skips the test.
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "";
  // Raw mode turns off output processing, so the program's LF arrives as LF and is not changed to
  // CR LF on the way.
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  std::vector<std::string> argv = {ZOFRIN_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  // Standard output and standard error both go to the terminal, so messages and output arrive
  // interleaved in the one text that is read.
  const pid_t pid = zofrin::test::Spawn(argv, -1, slave, slave);
  ::close(slave);
  std::string out;
  char buffer[4096];
  // Reading ends with EIO once the program has closed the terminal.
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) != 0;) {
    // A read interrupted by a signal is tried again, without ending the loop.
    if (n < 0 && errno == EINTR) continue;
    // Any other error, such as EIO once no process holds the terminal any longer, ends the read.
    // The parent closed its copy of the terminal above for exactly this reason.
    if (n < 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  zofrin::test::ProcessResult result;
  // The child is reaped so that it does not linger. Its exit status is not checked here.
  if (pid > 0) zofrin::test::Reap(pid, result);
  return out;
}

// An address from someone else's list may hold control characters, and so
// may the name of a file or of an archive's member in a message: on a
// terminal they show as "?", so none can retitle the window, clear the
// screen or split an address over two lines; into a pipe the bytes go out
// as they are.
TEST_F(CliTest, ControlCharactersShowSafelyOnATerminal) {
  // ESC ] 0 ; text BEL sets a terminal's window title. On a terminal, the ESC and the BEL each
  // print as "?", and the printable characters between them stay.
  const std::string title = "ann\x1b]0;owned\x07@example.com";
  // A gzip header whose flags no decoder takes: damaged, not an archive in
  // itself without end.
  const std::string damaged = Write("x\x1b]0;owned\x07.gz",
                                    "\x1f\x8b\x08\xda"
                                    "maged");
  // The message on a terminal shows the file's name with its two control bytes turned into "?", so
  // the expected name is built the same way.
  std::string damagedShown = damaged;
  damagedShown.replace(damagedShown.find('\x1b'), 1, "?");
  damagedShown.replace(damagedShown.find('\x07'), 1, "?");
  const std::string split = "bob\r\nx@example.com";
  // Byte 0x9B and DEL (0x7F) are replaced as well, not only the control characters below 0x20.
  const std::string csi =
      "carl\x9b"
      "2J\x7f@example.com";
  // The keys go in as ann, bob, carl, but the file holds them as bob, ann, carl. The "file order"
  // expected below is the order of the written bytes, not the order of the Store calls.
  const std::string list = Write("list.lse", ListBytes({title, split, csi}));
  struct Case {
    std::vector<std::string> args;
    std::string shown, piped;
  };
  // Export always sorts and ends each line with CR LF, and --commas puts the comma before the CR
  // LF.
  const Case cases[] = {
      // In file order.
      {{"list", list},
       Lines({"bob??x@example.com", "ann?]0;owned?@example.com", "carl?2J?@example.com"}),
       Lines({split, title, csi})},
      {{"list", "--sorted", list},
       Lines({"ann?]0;owned?@example.com", "bob??x@example.com", "carl?2J?@example.com"}),
       Lines({title, split, csi})},
      {{"export", "--commas", list},
       Lines({"ann?]0;owned?@example.com,", "bob??x@example.com,", "carl?2J?@example.com,"},
             "\r\n"),
       Lines({title + ",", split + ",", csi + ","}, "\r\n")},
      {{"extract", damaged},
       "zofrin-cli: " + zofrin::FileErrorText(zofrin::FileErrorCause::kDamaged, damagedShown) +
           "\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const std::string shown = OnTerminal(c.args);
    // GTEST_SKIP ends this test as skipped, not as failed, when no pseudo-terminal can be opened.
    if (shown.empty()) GTEST_SKIP() << "no pseudo-terminal here";
    EXPECT_EQ(shown, c.shown);
    // RunCli compares standard output only. For the extract case, the message goes to standard
    // error, so the piped expectation is empty.
    EXPECT_EQ(RunCli(c.args).out, c.piped);
  }
}

TEST_F(CliTest, ListOfAnEmptyFile) {
  const std::string empty = Write("empty.lse", "");
  // A count of zero with no entries reads the same as an empty file: nothing listed, count 0.
  const std::string none = Write("none.lse", std::string("\0\0", 2));
  for (const std::string& path : {empty, none}) {
    EXPECT_EQ(RunCli({"list", path}).out, "");
    const CliResult r = RunCli({"list", "--count", path});
    EXPECT_EQ(r.out, "0\n");
    EXPECT_EQ(r.exit, 0);
  }
}

// Each case must print nothing at all on standard output and exit 1.
TEST_F(CliTest, ListReportsFileErrors) {
  const std::string missing = Path("missing.lse");
  // Count 2 with only one entry: nothing is printed, not even that entry.
  const std::string cut = Write("cut.lse", std::string("\x02\x00", 2) + Str("ann@example.com"));
  // A wide string whose bytes do not make a whole entry is refused as damaged, the same as the cut
  // file.
  const std::string wide = Write("wide.lse", std::string("\x01\x00\xFF\xFE\xFF\xFF\xFE\xFF", 8));
  struct Case {
    std::string path;
    std::string err;
  };
  // The test's own folder stands for a directory named as a list, and it gets the access-denied
  // text.
  const Case cases[] = {
      {missing, "zofrin-cli: " + missing + " was not found.\n"},
      {cut, "zofrin-cli: " + cut + ": Unexpected file format.\n"},
      {wide, "zofrin-cli: " + wide + ": Unexpected file format.\n"},
      {m_dir.Path(), "zofrin-cli: Access to " + m_dir.Path() + " was denied.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const CliResult r = RunCli({"list", c.path});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exit, 1);
  }
}

// ----------------------------------------------- union, difference, intersection

TEST_F(CliTest, SetOperationsWriteTheResultSet) {
  // first holds "Bob" and second holds "bob". They count as different addresses, which the counts
  // below check.
  AddressSet first, second;
  for (auto key : {"ann@example.com", "Bob@example.com", "carl@example.com", "dora@example.com"}) {
    first.Store(key, "value");
  }
  for (auto key : {"bob@example.com", "carl@example.com", "eve@example.com", "dora@example.com"}) {
    second.Store(key, {});
  }
  const std::string list1 = Write("one.lse", zofrin::WriteListBytes(first));
  const std::string list2 = Write("two.lse", zofrin::WriteListBytes(second));
  // What the lists dialog computes: walk the operand sets, storing keys with
  // empty values.
  AddressSet unite, subtract, intersect;
  // The expected sets are filled by walking first and then second, so the program must store keys
  // in that same order for the written bytes to match.
  first.ForEach([&](std::string_view key, std::string_view) {
    unite.Store(key, {});
    if (!second.Contains(key)) subtract.Store(key, {});
  });
  second.ForEach([&](std::string_view key, std::string_view) {
    unite.Store(key, {});
    if (first.Contains(key)) intersect.Store(key, {});
  });
  struct Case {
    std::string command;
    // A reference to the sets above. They outlive the loop, so no set is copied into a case.
    const AddressSet& expected;
  };
  const Case cases[] = {{"union", unite}, {"difference", subtract}, {"intersection", intersect}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string out = Path(c.command + ".lse");
    const CliResult r = RunCli({c.command, list1, list2, "-o", out});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(Read(out), zofrin::WriteListBytes(c.expected));
  }
  // Letter case counts: Bob and bob are two addresses.
  EXPECT_EQ(unite.Count(), 6u);
  // Bob is absent from second, because second holds only the lowercase bob.
  EXPECT_TRUE(subtract.Contains("Bob@example.com"));
  // Only carl and dora lie in both lists.
  EXPECT_EQ(intersect.Count(), 2u);
}

TEST_F(CliTest, SetOperationsOnEmptyLists) {
  const std::string empty = Write("empty.lse", "");
  const std::string some = Write("some.lse", ListBytes({"ann@example.com"}));
  struct Case {
    std::string command, first, second, expected;
  };
  // An empty file is read as an empty list in either operand position. An empty result is still
  // written as a list.
  const Case cases[] = {
      {"union", empty, empty, ListBytes({})},
      {"union", empty, some, ListBytes({"ann@example.com"})},
      {"difference", some, empty, ListBytes({"ann@example.com"})},
      {"difference", empty, some, ListBytes({})},
      {"intersection", some, empty, ListBytes({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.first + " " + c.second);
    // The output already holds other bytes, so each case also proves the file is replaced whole,
    // even by an empty list.
    const std::string out = Write("out.lse", "old contents");
    const CliResult r = RunCli({c.command, c.first, c.second, "-o", out});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(Read(out), c.expected);
  }
}

TEST_F(CliTest, SetOperationWritesNothingWhenAListFails) {
  const std::string good = Write("good.lse", ListBytes({"ann@example.com"}));
  const std::string missing = Path("missing.lse");
  const std::string damaged = Write("damaged.lse", std::string("\x05\x00\x01", 3));
  const std::string out = Path("out.lse");
  // Both operands fail. Each is reported in argument order, rather than stopping at the first.
  const CliResult r = RunCli({"union", missing, damaged, "-o", out});
  // Both operands are reported.
  EXPECT_EQ(r.err, "zofrin-cli: " + missing + " was not found.\nzofrin-cli: " + damaged +
                       ": Unexpected file format.\n");
  EXPECT_EQ(r.exit, 1);
  // On failure no output is created, not even an empty one.
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(RunCli({"intersection", good, missing, "-o", out}).exit, 1);
  EXPECT_FALSE(fs::exists(out));
}

// ------------------------------------------------------------------- split

TEST_F(CliTest, SplitWritesTheItemsAboveAndFromTheAddress) {
  // The keys are stored in an order unlike the display order, so the split must sort before it
  // cuts.
  const std::string list =
      Write("list.lse", ListBytes({"dora@example.com", "bob@example.com", "amy@example.com",
                                   "Bob@example.com", "carl@example.com"}));
  const std::string above = Path("above.lse"), below = Path("below.lse");
  struct Case {
    std::string address, above, below;
  };
  // Display order: amy, Bob, bob, carl, dora. The two sets are filled top
  // to bottom.
  const Case cases[] = {
      {"bob@example.com", ListBytes({"amy@example.com", "Bob@example.com"}),
       ListBytes({"bob@example.com", "carl@example.com", "dora@example.com"})},
      {"amy@example.com", ListBytes({}),
       ListBytes({"amy@example.com", "Bob@example.com", "bob@example.com", "carl@example.com",
                  "dora@example.com"})},
      {"dora@example.com",
       ListBytes({"amy@example.com", "Bob@example.com", "bob@example.com", "carl@example.com"}),
       ListBytes({"dora@example.com"})},
  };
  // The same two output paths are written by each case, so each case also shows that the outputs
  // are replaced.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // The address goes into the second output, with everything after it. For amy, the first
    // address, the first output is an empty list.
    const CliResult r = RunCli({"split", list, c.address, "-o", above, below});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(Read(above), c.above);
    EXPECT_EQ(Read(below), c.below);
  }
}

TEST_F(CliTest, SplitRefusesOneFileNamedTwice) {
  const std::string list = Write("list.lse", ListBytes({"amy@example.com", "bob@example.com"}));
  const std::string first = Write("first.lse", ListBytes({"old@example.com"}));
  // second.lse becomes a second name of first.lse's file. Writing both as ABOVE and BELOW would
  // make one output overwrite the other.
  ASSERT_EQ(::link(first.c_str(), Path("second.lse").c_str()), 0);
  // The same name, the same file through another path, the same new file,
  // and two hard links of one file.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {Path("s.lse"), Path("s.lse")},
      {Path("s.lse"), m_dir.Path() + "/./s.lse"},
      {first, m_dir.Path() + "/../" + fs::path(m_dir.Path()).filename().string() + "/first.lse"},
      {first, Path("second.lse")},
  };
  // Each pair must be refused by comparing the files the paths name, not the path strings: ./
  // segments, a way through the parent folder, and hard links all name one file.
  for (const auto& [above, below] : cases) {
    SCOPED_TRACE(above + " " + below);
    const CliResult r = RunCli({"split", list, "bob@example.com", "-o", above, below});
    EXPECT_EQ(r.exit, 2);
    // A refused pair is a usage error, exit 2, and the usage text follows the message.
    EXPECT_EQ(r.err.rfind("zofrin-cli: ABOVE and BELOW name the same file\nUsage: ", 0), 0u)
        << r.err;
  }
  // first.lse keeps its old bytes, and no s.lse was created.
  EXPECT_EQ(Read(first), ListBytes({"old@example.com"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"first.lse", "list.lse", "second.lse"}));
}

// Two names of one file not made yet: a link to it, and the file's own
// name, in either order and through a chain of links.
TEST_F(CliTest, SplitRefusesTwoNamesOfOneFutureFile) {
  const std::string list = Write("list.lse", ListBytes({"amy@example.com", "bob@example.com"}));
  // x.lse does not exist, so y and z are dangling links, z through y. Sameness has to be judged by
  // following the links to the path they end at.
  fs::create_symlink("x.lse", Path("y.lse"));
  fs::create_symlink("y.lse", Path("z.lse"));
  fs::create_directory(Path("sub"));
  // A relative link from a subfolder that also ends at x.lse.
  fs::create_symlink("../x.lse", Path("sub/up.lse"));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {Path("y.lse"), Path("x.lse")},
      {Path("x.lse"), Path("y.lse")},
      {Path("z.lse"), Path("x.lse")},
      {Path("sub/up.lse"), Path("y.lse")},
  };
  for (const auto& [above, below] : cases) {
    SCOPED_TRACE(above + " " + below);
    const CliResult r = RunCli({"split", list, "bob@example.com", "-o", above, below});
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.err.rfind("zofrin-cli: ABOVE and BELOW name the same file\n", 0), 0u) << r.err;
    // The refusal comes before anything is written, so the file the links point at is never made.
    EXPECT_FALSE(fs::exists(Path("x.lse")));
  }
}

TEST_F(CliTest, SplitNeedsTheAddressByteForByte) {
  const std::string list = Write("list.lse", ListBytes({"ann@example.com", "eve@example.com"}));
  for (const std::string& path : {list, Write("empty.lse", "")}) {
    // ANN differs from ann in case, so no entry matches. An empty list is refused the same way.
    const CliResult r = RunCli({"split", path, "ANN@example.com", "-o", Path("a"), Path("b")});
    EXPECT_EQ(r.err, "zofrin-cli: " + path + ": The address ANN@example.com is not in the list.\n");
    EXPECT_EQ(r.exit, 1);
  }
  // Neither output a nor b was created.
  EXPECT_EQ(Names(), (std::vector<std::string>{"empty.lse", "list.lse"}));
}

// ------------------------------------------------------------ --modern

// --modern judges and finds addresses by the modern rule wherever an address
// is judged: in validate, in add, and in extract from standard input, from
// one file, from several files and into a list. Without it, the classic rule.
TEST_F(CliTest, ModernRuleWhereAskedFor) {
  constexpr std::string_view text =
      "Mail ann+news@example.info, o'brien@example.ie or 'bob@example.com'.\n"
      "Not user@example.c0m, x@my_host.example.org\n";
  const std::string classic =
      Lines({"bob@example.com", "user@example.c0m", "x@my_host.example.org"});
  const std::string modern =
      Lines({"ann+news@example.info", "o'brien@example.ie", "bob@example.com"});
  const std::string file = Write("mail.txt", text);
  const std::string other = Write("other.txt", "too: bob@example.com.");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string out;
  };
  // With several files, each file's finds follow in argument order. --modern may stand after the
  // file names.
  const Case cases[] = {
      {{"extract"}, std::string(text), classic},
      {{"extract", "--modern"}, std::string(text), modern},
      {{"extract", file}, "", classic},
      {{"extract", "--modern", file}, "", modern},
      {{"extract", file, other, "--modern"}, "", modern + "bob@example.com\n"},
      {{"extract", "--modern", "--unique", "--sorted", file, other},
       "",
       Lines({"ann+news@example.info", "bob@example.com", "o'brien@example.ie"})},
      {{"validate", "--modern", "ann+news@example.info", "o'brien@example.ie", "a@b.c0m"},
       "",
       Lines({"ann+news@example.info", "o'brien@example.ie"})},
      {{"validate", "ann+news@example.info", "x@my_host.example.org"},
       "",
       Lines({"x@my_host.example.org"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliResult r = RunCli(c.args, c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }

  const std::string list = Path("list.lse");
  // The modern rule also holds when the finds are merged into a list.
  CliResult r = RunCli({"extract", "--modern", "--into", list, file});
  EXPECT_EQ(r.out, "found 3, new 3, total 3\n");
  EXPECT_EQ(Read(list),
            ListBytes({"ann+news@example.info", "o'brien@example.ie", "bob@example.com"}));
  // Without --modern, add judges by the classic rule, which refuses the '+'. Because of that
  // refusal the exit is 1.
  r = RunCli({"add", list, "eve+x@example.online"});
  EXPECT_EQ(r.err,
            "zofrin-cli: eve+x@example.online: This address is not a valid Email address!\n");
  EXPECT_EQ(r.exit, 1);
  // Under --modern, eve+x is stored even though x@my_host is refused. The exit still shows the
  // refusal.
  r = RunCli({"add", "--modern", list, "eve+x@example.online", "x@my_host.example.org"});
  EXPECT_EQ(r.err,
            "zofrin-cli: x@my_host.example.org: This address is not a valid Email address!\n");
  EXPECT_EQ(r.exit, 1);
  // The list holds the three extracted addresses plus eve+x, and nothing from the refused add.
  EXPECT_EQ(RunCli({"list", "--sorted", list}).out,
            Lines({"ann+news@example.info", "bob@example.com", "eve+x@example.online",
                   "o'brien@example.ie"}));
}

// -------------------------------------------------------------- add, remove

TEST_F(CliTest, AddRefusesInvalidAddressesUnlessForced) {
  const std::string list = Path("list.lse");
  // The valid addresses are stored, in argument order. The exit is 1 because two addresses were
  // refused, one of them the empty text.
  CliResult r = RunCli({"add", list, "ann@example.com", "not valid", "eve@example.org", ""});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "zofrin-cli: not valid: This address is not a valid Email address!\n"
            "zofrin-cli: : This address is not a valid Email address!\n");
  EXPECT_EQ(r.exit, 1);
  // Only ann and eve were stored: the refused ones left no trace.
  EXPECT_EQ(Read(list), ListBytes({"ann@example.com", "eve@example.org"}));

  // Adding a present address keeps its place.
  r = RunCli({"add", "--force", list, "not valid", "ann@example.com"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit, 0);
  // --force stores "not valid" at the end. ann, already present, stays where it was.
  EXPECT_EQ(Read(list), ListBytes({"ann@example.com", "eve@example.org", "not valid"}));

  // Nothing accepted: a missing list is not created.
  r = RunCli({"add", Path("new.lse"), "a@b.c"});
  // The list did not exist and nothing was accepted, so no file is written.
  EXPECT_EQ(r.exit, 1);
  EXPECT_FALSE(fs::exists(Path("new.lse")));
}

TEST_F(CliTest, AddLeavesADamagedListAlone) {
  // A count of two followed by too few bytes is damaged. Add refuses it rather than replacing it
  // with a fresh list.
  const std::string bytes("\x02\x00\x03", 3);
  const std::string list = Write("list.lse", bytes);
  const CliResult r = RunCli({"add", list, "ann@example.com"});
  EXPECT_EQ(r.err, "zofrin-cli: " + list + ": Unexpected file format.\n");
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(Read(list), bytes);
}

// Each key carries the value "v", so the expected bytes show that the remaining entries keep their
// values.
TEST_F(CliTest, RemoveTakesOutExactAddresses) {
  AddressSet set;
  for (auto key : {"ann@example.com", "Ann@example.com", "eve@example.com", "kim@example.com"}) {
    set.Store(key, "v");
  }
  const std::string list = Write("list.lse", zofrin::WriteListBytes(set));
  // Removal matches bytes exactly. Ann stays, EVE does not match eve, and a key that is absent is
  // ignored. Neither miss makes the exit 1.
  CliResult r = RunCli({"remove", list, "ann@example.com", "EVE@example.com", "kim@example.com",
                        "nobody@example.com"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit, 0);
  set.Remove("ann@example.com");
  set.Remove("kim@example.com");
  // Removing the same two keys from the set gives the bytes the program must write.
  EXPECT_EQ(Read(list), zofrin::WriteListBytes(set));

  // Nothing to remove: the file is not rewritten, which would reverse the
  // two keys that share a bucket.
  const std::string shared =
      Write("shared.lse", ListBytes({"ann@example.com", "hugo@example.com"}));
  // Removing nothing is still a success. The file's bytes stay as ListBytes wrote them, which is
  // checked next.
  r = RunCli({"remove", shared, "nobody@example.com"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(Read(shared), ListBytes({"ann@example.com", "hugo@example.com"}));

  // A missing list is reported and not created, even though nothing would be removed from it.
  r = RunCli({"remove", Path("missing.lse"), "ann@example.com"});
  EXPECT_EQ(r.err, "zofrin-cli: " + Path("missing.lse") + " was not found.\n");
  EXPECT_EQ(r.exit, 1);
  EXPECT_FALSE(fs::exists(Path("missing.lse")));
}

// ------------------------------------------------------------------ export

TEST_F(CliTest, ExportWritesClipboardText) {
  // The stored order differs from the display order. Export sorts, as the cases below show.
  const std::string list =
      Write("list.lse", ListBytes({"dora@example.com", "bob@example.com", "amy@example.com",
                                   "Bob@example.com", "carl@example.com"}));
  struct Case {
    std::vector<std::string> options;
    std::string out;
  };
  // Groups are numbered from 1 and cut the sorted list into runs of --group-size. Size 2 over five
  // items gives {amy, Bob}, {bob, carl}, {dora}: the last group is short, not refused.
  const Case cases[] = {
      {{},
       Lines({"amy@example.com", "Bob@example.com", "bob@example.com", "carl@example.com",
              "dora@example.com"},
             "\r\n")},
      {{"--commas"},
       Lines({"amy@example.com", "Bob@example.com", "bob@example.com", "carl@example.com",
              "dora@example.com"},
             ",\r\n")},
      {{"--group-size", "2", "--group", "1"},
       Lines({"amy@example.com", "Bob@example.com"}, "\r\n")},
      {{"--group-size=2", "--group=2", "--commas"},
       Lines({"bob@example.com", "carl@example.com"}, ",\r\n")},
      {{"--group-size", "2", "--group", "3"}, Lines({"dora@example.com"}, "\r\n")},
      {{"--group", "1", "--group-size", "32767"},
       Lines({"amy@example.com", "Bob@example.com", "bob@example.com", "carl@example.com",
              "dora@example.com"},
             "\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    std::vector<std::string> args = {"export"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(list);
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit, 0);
  }
}

// Two items in groups of 2 make only group 1, so group 2 lies past the end and is an error, exit
// 1. It is not a usage error.
TEST_F(CliTest, ExportOfAGroupBeyondTheList) {
  const std::string list = Write("list.lse", ListBytes({"a1@example.com", "a2@example.com"}));
  CliResult r = RunCli({"export", "--group-size", "2", "--group", "2", list});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zofrin-cli: " + list + ": Group 2 is beyond the end of the list.\n");
  EXPECT_EQ(r.exit, 1);

  const std::string empty = Write("empty.lse", "");
  // In an empty list even group 1 lies beyond the end.
  EXPECT_EQ(RunCli({"export", "--group-size", "5", "--group", "1", empty}).exit, 1);
  // Without --group, exporting an empty list succeeds and prints nothing.
  r = RunCli({"export", empty});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit, 0);
  r = RunCli({"export", Path("missing.lse")});
  EXPECT_EQ(r.err, "zofrin-cli: " + Path("missing.lse") + " was not found.\n");
  EXPECT_EQ(r.exit, 1);
}

// ----------------------------------------------------- usage errors and help

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  const std::string list = Write("list.lse", ListBytes({"ann@example.com"}));
  // Each case is a wrong command line: a missing or extra operand, an unknown option, an option
  // without its value or with a value it does not take, --group without --group-size or the
  // reverse, and a size or group out of range or not a number.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"list"},
      {"list", list, list},
      {"list", "--nope", list},
      {"validate", "-x"},
      {"extract", "--into"},
      {"extract", "--into", Path("x.lse"), "--sorted"},
      {"union", list, list},
      {"union", list, list, "-o"},
      {"split", list, "ann@example.com", "-o", Path("a")},
      {"add", list},
      {"add", "--force=yes", list, "ann@example.com"},
      {"remove", list},
      {"export", "--group", "1", list},
      {"export", "--group-size", "2", list},
      {"export", "--group-size", "0", "--group", "1", list},
      {"export", "--group-size", "32768", "--group", "1", list},
      {"export", "--group-size", "-2", "--group", "1", list},
      {"export", "--group-size", "2", "--group", "0", list},
      {"export", "--group-size", "2", "--group", "x", list},
      {"help", "bogus"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.out, "");
    // Every usage error begins with the "zofrin-cli: " message and has the usage text on a later
    // line. Standard output stays empty.
    EXPECT_EQ(r.err.rfind("zofrin-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nUsage: zofrin-cli "), std::string::npos) << r.err;
  }
  // No case touched the list or created a file, not even the cases that name an output.
  EXPECT_EQ(Read(list), ListBytes({"ann@example.com"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"list.lse"}));
}

TEST_F(CliTest, HelpExplainsEveryCommand) {
  // The general help must mention every command, and each command's own help must begin with its
  // usage line.
  const char* commands[] = {"validate",     "extract", "list", "union",  "difference",
                            "intersection", "split",   "add",  "remove", "export"};
  for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"help"}, {"-h"}}) {
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.exit, 0);
    // Both the general help and each command's help describe the exit statuses.
    EXPECT_NE(r.out.find("Exit status"), std::string::npos);
    for (const char* command : commands) EXPECT_NE(r.out.find(command), std::string::npos);
  }
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    const std::string usage = std::string("Usage: zofrin-cli ") + command + " ";
    CliResult r = RunCli({command, "--help"});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out.rfind(usage, 0), 0u);
    EXPECT_NE(r.out.find("Exit status"), std::string::npos);
    // "help CMD" prints exactly what "CMD --help" prints.
    EXPECT_EQ(RunCli({"help", command}).out, r.out);
  }
  // The extract help describes the report line that --into prints.
  EXPECT_NE(RunCli({"extract", "--help"}).out.find("found N, new M, total T"), std::string::npos);
}

TEST_F(CliTest, VersionIsTheDesktopProgramsVersion) {
  // The same text as the desktop program's kCommandLineVersion, both built from ZOFRIN_VERSION.
  const CliResult r = RunCli({"--version"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "Zofrin " ZOFRIN_VERSION "\n");
  EXPECT_EQ(r.err, "");
  // --version takes no operand: an extra one is a usage error.
  EXPECT_EQ(RunCli({"--version", "extra"}).exit, 2);
}

// ---------------------------------------------------------- failed writes

// A FIFO, an endless device, a socket and a folder, in every place a file
// is named: each is refused at once, without waiting on it or reading it.
TEST_F(CliTest, OnlyRegularFilesAreReadOrWritten) {
  const std::string list = Write("list.lse", ListBytes({"ann@example.com"}));
  const std::string fifo = Path("fifo.lse");
  // A FIFO with no writer would block a plain open for reading, so a timeout here would show that
  // the program waited on it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket = Path("socket.lse");
  {
    // A socket file exists once bind() returns. Closing the descriptor leaves the file in place.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most sizeof sun_path - 1 bytes are copied. The address was zeroed, so the path stays
    // terminated.
    socket.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  // Each special gets its own message wherever it is named. Only a folder gets the access-denied
  // text.
  const std::vector<std::pair<std::string, std::string>> specials = {
      {fifo, "zofrin-cli: An invalid file handle was associated with " + fifo + ".\n"},
      {"/dev/zero", "zofrin-cli: An invalid file handle was associated with /dev/zero.\n"},
      {socket, "zofrin-cli: An invalid file handle was associated with " + socket + ".\n"},
      {m_dir.Path(), "zofrin-cli: Access to " + m_dir.Path() + " was denied.\n"},
  };
  for (const auto& [special, message] : specials) {
    // The special stands as a list to read, a set operand, a list to add to or remove from, an
    // extract input, an --into target, a set output and a split output.
    const std::vector<std::vector<std::string>> ways = {
        {"list", special},
        {"export", special},
        {"union", list, special, "-o", Path("out.lse")},
        {"add", special, "bob@example.com"},
        {"remove", special, "ann@example.com"},
        {"extract", special},
        {"extract", "--into", special, list},
        {"union", list, list, "-o", special},
        {"split", list, "ann@example.com", "-o", Path("above.lse"), special},
    };
    for (const auto& args : ways) {
      SCOPED_TRACE(testing::PrintToString(args));
      std::vector<std::string> argv = {ZOFRIN_CLI};
      argv.insert(argv.end(), args.begin(), args.end());
      // A 10-second limit, so that a wait on the FIFO or the socket shows up as a timeout.
      const CliResult r = zofrin::test::RunProcess(argv, {}, 10);
      ASSERT_FALSE(r.timedOut) << "zofrin-cli waited on " << special;
      EXPECT_EQ(r.exit, 1);
      EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
      // Under 64 MiB, so /dev/zero was not read into memory.
      EXPECT_LT(r.peakRssKib, 64 * 1024) << "zofrin-cli read from " << special;
    }
  }
  // The regular list that appears in several of the command lines is unchanged after all of them.
  EXPECT_EQ(Read(list), ListBytes({"ann@example.com"}));
  // Standard input may be a pipe or a device, but not a folder.
  const CliResult r = zofrin::test::RunProcess(
      {"/bin/sh", "-c", std::string("exec \"$0\" extract - < \"$1\""), ZOFRIN_CLI, m_dir.Path()},
      {}, 10);
  // The shell gives the folder to the program as its standard input, "$0" being the program and
  // "$1" the folder.
  ASSERT_FALSE(r.timedOut);
  // A pipe or a device on standard input is read. A folder is refused with this message.
  EXPECT_EQ(r.err, "zofrin-cli: standard input is a folder.\n");
  EXPECT_EQ(r.exit, 1);
}

// Two programs adding to one list (one by add, one by a union into one of
// its own inputs) while a third reads it, for a list with a second name
// (rewritten in place) and for one with a single name (replaced): every
// read sees a whole list, and every address reported as added is in the
// list at the end.
TEST_F(CliTest, WritersNeverMixAListNorLoseAnUpdate) {
  // With a second name, the list must be rewritten in place so both names stay one file. With a
  // single name, it may be replaced whole.
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "hard-linked list" : "list with one name");
    AddressSet start;
    // The 3000 starting keys make the list several tens of kilobytes, and the final count below
    // builds on them.
    for (int i = 0; i < 3000; ++i) start.Store("start" + std::to_string(i) + "@example.com", {});
    const std::string list = Write("list.lse", zofrin::WriteListBytes(start));
    // Writer 1 unions into `other`. When linked, that is the second name, so the two writers reach
    // one file through two paths.
    const std::string other = linked ? Path("link.lse") : list;
    if (linked) {
      ASSERT_EQ(::link(list.c_str(), other.c_str()), 0);
    }
    constexpr int kRounds = 150;
    std::atomic<int> writersLeft{2};
    std::atomic<int> failures{0};
    // The addresses each writer saw accepted, by writer. Only these must be found in the list at
    // the end.
    std::vector<std::string> added[2];
    // The second writer adds by a union whose output is its first input.
    std::vector<std::string> sources;
    for (int i = 0; i < kRounds; ++i) {
      // sources[i] holds only b<i>@example.com. That is the address writer 1 records for round i.
      sources.push_back(Write("source" + std::to_string(i) + ".lse",
                              ListBytes({"b" + std::to_string(i) + "@example.com"})));
    }
    auto writer = [&](int which) {
      for (int i = 0; i < kRounds; ++i) {
        // Writer 0 adds a<i> and writer 1 brings in b<i>, so no two rounds add the same address
        // and each success must add exactly one key.
        const std::string address =
            std::string(1, static_cast<char>('a' + which)) + std::to_string(i) + "@example.com";
        // For writer 1, the output of the union is its own first input. The new list must be
        // computed from the list as it stands at that moment, or writer 0's addresses would be
        // lost.
        const CliResult r = which == 0 ? RunCli({"add", list, address})
                                       : RunCli({"union", other, sources[i], "-o", other});
        if (r.exit == 0) {
          added[which].push_back(address);
        } else {
          // The test expects no failure at all. Any failed write is counted here, and any failed
          // read in the loop below.
          ++failures;
        }
      }
      --writersLeft;
    };
    int reads = 0;
    std::thread first(writer, 0), second(writer, 1);
    // Reads repeat for as long as a writer runs. A read that caught a list half rewritten would
    // fail with the format error.
    while (writersLeft > 0) {
      const CliResult r = RunCli({"list", "--count", list});
      ++reads;
      if (r.exit != 0) {
        ++failures;
        ADD_FAILURE() << "read " << reads << ": " << r.err;
      }
    }
    first.join();
    second.join();
    EXPECT_EQ(failures, 0);
    // A whole list is exactly as long as the list its entries make.
    AddressSet final;
    const std::string bytes = Read(list);
    // The final bytes must read without error.
    ASSERT_EQ(zofrin::ReadListBytes(bytes, final), zofrin::ListFileError::Kind::kNone);
    // Writing back what was read gives the same length, so the file holds no leftover bytes past
    // its last entry.
    EXPECT_EQ(zofrin::WriteListBytes(final).size(), bytes.size());
    std::size_t lost = 0;
    for (const auto& addresses : added) {
      for (const std::string& address : addresses) lost += !final.Contains(address);
    }
    EXPECT_EQ(lost, 0u) << "of " << added[0].size() + added[1].size() << " added";
    // With no address lost and none doubled, the count is exactly 3000 plus every recorded
    // addition.
    EXPECT_EQ(final.Count(), 3000u + added[0].size() + added[1].size());
    if (linked) {
      // The second name still shows the same bytes, so the rewrite kept both names on one file.
      EXPECT_EQ(Read(other), bytes);
    }
    // Removing every file lets the next round start in an empty folder, and proves no temporary
    // file was left.
    fs::remove(list);
    fs::remove(other);
    for (const std::string& source : sources) fs::remove(source);
    EXPECT_EQ(Names(), std::vector<std::string>{});
  }
}

TEST_F(CliTest, AFailedWriteLeavesTheOldFile) {
  const std::string list = Write("list.lse", ListBytes({"ann@example.com"}));
  const std::string old = ListBytes({"old@example.com"});
  const std::string readOnly = Write("read-only.lse", old);
  // With only owner_read, the list can be read but not opened for writing.
  fs::permissions(readOnly, fs::perms::owner_read);
  const std::string folder = Path("folder.lse");
  // A folder named like a list, to be named as an output.
  fs::create_directory(folder);

  CliResult r = RunCli({"union", list, list, "-o", folder});
  EXPECT_EQ(r.err, "zofrin-cli: Access to " + folder + " was denied.\n");
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(fs::is_directory(folder));
  // The folder is left as it was: no file was written into it.
  EXPECT_TRUE(fs::is_empty(folder));

  // The read-only list cannot be written, and it keeps its old bytes.
  r = RunCli({"difference", list, list, "-o", readOnly});
  EXPECT_EQ(r.err, "zofrin-cli: Access to " + readOnly + " was denied.\n");
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(Read(readOnly), old);

  // split writes what it can; the other output is reported.
  r = RunCli({"split", list, "ann@example.com", "-o", readOnly, Path("below.lse")});
  // The split writes below.lse, but the failed output makes the exit 1.
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(Read(readOnly), old);
  // The second output is written even though the first one failed.
  EXPECT_EQ(Read(Path("below.lse")), ListBytes({"ann@example.com"}));

  r = RunCli({"add", readOnly, "new@example.com"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(Read(readOnly), old);
  // The merge into a list that cannot be written prints no report line.
  r = RunCli({"extract", "--into", readOnly, "-"}, "new@example.com");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(Read(readOnly), old);
  // No temporary file is left behind.
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"below.lse", "folder.lse", "list.lse", "read-only.lse"}));
}

TEST_F(CliTest, AFailedWriteInAnUnwritableFolder) {
  if (zofrin::test::RanAsNobody()) return;
  const std::string folder = Path("locked");
  fs::create_directory(folder);
  const std::string old = ListBytes({"old@example.com"});
  Write("locked/old.lse", old);
  const std::string list = Write("list.lse", ListBytes({"ann@example.com"}));
  // With the write bit removed from the folder, no new file can be made in it, but a file already
  // there can still be opened and written.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // A new list cannot be made there; a list already there is rewritten
  // where it is.
  const std::string target = folder + "/new.lse";
  // A new list in that folder cannot be made, and is reported as denied access.
  const CliResult r = RunCli({"union", list, list, "-o", target});
  EXPECT_EQ(r.err, "zofrin-cli: Access to " + target + " was denied.\n");
  EXPECT_EQ(r.exit, 1);
  EXPECT_FALSE(fs::exists(target));
  // The list already there is written in place, so the union succeeds.
  EXPECT_EQ(RunCli({"union", list, list, "-o", folder + "/old.lse"}).exit, 0);
  EXPECT_EQ(Read(folder + "/old.lse"), ListBytes({"ann@example.com"}));
}

TEST_F(CliTest, AFailedWriteOfStandardOutput) {
  const std::string list = Write("list.lse", ListBytes({"ann@example.com"}));
  // Standard output goes to /dev/full, where every write fails as if the disk were full.
  const CliResult r = RunCli({"export", list}, {}, "/dev/full");
  // The failure is named with "standard output" in place of a file name, and the exit is 1.
  EXPECT_EQ(r.err, "zofrin-cli: Disk full while accessing standard output.\n");
  EXPECT_EQ(r.exit, 1);
}

}  // namespace
