// Saving a list when the disk, the file system or the user gets in the
// way: a full disk (a real one, and one injected after any number of
// bytes), a folder without write permission, a read-only target, a target
// that is a folder, a path that is too long, and zofrin-cli killed while it
// saves. Each failure is reported with its message, leaves the old file
// byte for byte and leaves no temporary file behind; a killed save leaves
// the old list or the new one, never a mix.
#include <acl/libacl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "address/address_set.h"
#include "address/file_io.h"
#include "address/list_file.h"
#include "reliability_support.h"
#include "tests/support/as_nobody.h"

namespace {

using namespace zofrin;
using namespace zofrin::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

AddressSet Addresses(std::size_t count, const std::string& domain = "example.com") {
  AddressSet set;
  for (std::size_t i = 0; i < count; ++i) set.Store("user" + std::to_string(i) + "@" + domain);
  return set;
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

ProcessResult Cli(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {ZOFRIN_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

std::string CliError(const std::string& message) { return "zofrin-cli: " + message + "\n"; }

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Kills `args` (a zofrin-cli rewriting `list` in place) once the first
// bytes of the list have changed; false when the run ended before.
bool KillMidRewrite(const std::vector<std::string>& args, const std::string& list) {
  auto head = [&] {
    char bytes[2] = {};
    std::ifstream(list, std::ios::binary).read(bytes, 2);
    return std::string(bytes, 2);
  };
  const std::string before = head();
  const pid_t pid = Spawn(args);
  bool caught = false;
  while (!caught && ::waitpid(pid, nullptr, WNOHANG) == 0) caught = head() != before;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return caught;
}

class SaveFailuresTest : public ::testing::Test {
 protected:
  // Journals that go to this user's state folder go to one of the test's.
  void SetUp() override { ::setenv("XDG_STATE_HOME", m_state.Path().c_str(), 1); }
  void TearDown() override {
    SetWriteLimitForTesting(-1);
    ::unsetenv("XDG_STATE_HOME");
  }
  // What the state folder holds.
  std::vector<std::string> StateEntries() const {
    const std::string folder = m_state.File("zofrin");
    return fs::exists(folder) ? NamesIn(folder) : std::vector<std::string>{};
  }

  // Saves `set` over `target` through the core and through zofrin-cli
  // (union of a list file with an empty one), expecting `message` with %1
  // for the target, the old bytes (if any) and the folder's entries as
  // they were.
  void ExpectSaveFails(const std::string& target, const AddressSet& set, const std::string& message,
                       bool throughCli = true) {
    // A path too long for the system makes even these questions fail.
    std::error_code ignored;
    const std::string folder = fs::path(target).parent_path().string();
    const bool wasFile = fs::is_regular_file(target, ignored);
    const bool hasFolder = fs::is_directory(folder, ignored);
    const std::string old = wasFile ? ReadBytes(target) : "";
    const std::vector<std::string> names = hasFolder ? NamesIn(folder) : std::vector<std::string>{};
    const std::string expected = FormatText(message, target);

    const ListFileError error = WriteListFile(target, set);
    EXPECT_FALSE(error.Ok());
    EXPECT_EQ(error.Message(true), expected);
    ++m_injected;
    if (throughCli) {
      const std::string source = m_dir.File("source.lse");
      const std::string empty = m_dir.File("empty.lse");
      ASSERT_TRUE(WriteListFile(source, set).Ok());
      WriteBytes(empty, "");
      const ProcessResult result = Cli({"union", source, empty, "-o", target});
      EXPECT_EQ(result.exit, 1);
      EXPECT_EQ(result.err, CliError(expected));
      fs::remove(source);
      fs::remove(empty);
      ++m_injected;
    }
    if (wasFile) {
      EXPECT_EQ(ReadBytes(target), old);
    }
    if (hasFolder) {
      EXPECT_EQ(NamesIn(folder), names);
    }
  }

  TempDir m_dir;
  TempDir m_state;
  std::vector<std::string> m_strays;  // files killed saves left behind
  static inline std::size_t m_injected = 0;

 public:
  static void TearDownTestSuite() {
    std::printf("[          ] %zu failed saves injected\n", m_injected);
  }
};

TEST_F(SaveFailuresTest, FullDiskOnASmallFileSystem) {
  SmallDisk disk(m_dir.File("disk"));
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string target = disk.File("list.lse");
  ASSERT_TRUE(WriteListFile(target, Addresses(20)).Ok());
  const std::string kFull = "Disk full while accessing %1.";
  // A list larger than the disk, over an old file and as a new file.
  const AddressSet large = Addresses(5000);
  ExpectSaveFails(target, large, kFull);
  ExpectSaveFails(disk.File("new.lse"), large, kFull);
  EXPECT_FALSE(fs::exists(disk.File("new.lse")));
  // extract --into writes through the same path.
  const std::string text = m_dir.File("text.txt");
  std::string words;
  for (int i = 0; i < 5000; ++i) words += "x" + std::to_string(i) + "@example.org ";
  WriteBytes(text, words);
  const std::string old = ReadBytes(target);
  const ProcessResult extracted = Cli({"extract", "--into", target, text});
  EXPECT_EQ(extracted.exit, 1);
  EXPECT_EQ(extracted.err, CliError(FormatText(kFull, target)));
  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_EQ(NamesIn(disk.Path()), std::vector<std::string>{"list.lse"});
  // A disk with no room left at all fails even a tiny list.
  disk.Fill();
  ExpectSaveFails(target, Addresses(1), kFull);
  // A list with a second name is rewritten where it is; on the full disk
  // its old bytes stay under both names.
  const std::string second = disk.File("second.lse");
  ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
  ExpectSaveFails(target, large, kFull);
  EXPECT_EQ(ReadBytes(second), ReadBytes(target));
}

// A list with a second name (a hard link) is rewritten in place, so that
// both names go on showing the one list. A rewrite that fails after any
// number of bytes, to a shorter or a longer list, puts the old bytes back.
TEST_F(SaveFailuresTest, HardLinkedListIsRewrittenInPlace) {
  const std::string target = m_dir.File("list.lse");
  const std::string other = m_dir.File("other.lse");
  ASSERT_TRUE(WriteListFile(target, Addresses(30, "old.org")).Ok());
  ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
  const std::string old = ReadBytes(target);
  for (const std::size_t count : {3, 60}) {
    const AddressSet set = Addresses(count);
    const std::size_t size = WriteListBytes(set).size();
    for (std::size_t limit = 0; limit < size; ++limit) {
      SCOPED_TRACE(testing::Message() << count << " addresses, limit " << limit);
      SetWriteLimitForTesting(static_cast<std::int64_t>(limit));
      ExpectSaveFails(target, set, "Disk full while accessing %1.", /*throughCli=*/false);
      EXPECT_EQ(ReadBytes(other), old);
    }
    SetWriteLimitForTesting(-1);
  }
  const AddressSet set = Addresses(60);
  ASSERT_TRUE(WriteListFile(target, set).Ok());
  EXPECT_EQ(ReadBytes(other), WriteListBytes(set));
  // zofrin-cli saves through the same path, here by the other name.
  const std::string source = m_dir.File("source.lse");
  ASSERT_TRUE(WriteListFile(source, Addresses(7)).Ok());
  EXPECT_EQ(Cli({"union", source, source, "-o", other}).exit, 0);
  EXPECT_EQ(ReadBytes(target), ReadBytes(other));
  EXPECT_EQ(ReadBytes(target), WriteListBytes(Addresses(7)));
  EXPECT_EQ(InodeOf(target), InodeOf(other));
}

// Saving through a symbolic link writes the list it names and keeps the
// link, also when the list does not exist yet.
TEST_F(SaveFailuresTest, SymbolicLinkStaysALink) {
  const std::string list = m_dir.File("list.lse");
  const std::string link = m_dir.File("link.lse");
  fs::create_symlink("list.lse", link);
  for (const std::size_t count : {2, 5}) {
    ASSERT_TRUE(WriteListFile(link, Addresses(count)).Ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(list), WriteListBytes(Addresses(count)));
  }
  EXPECT_EQ(NamesIn(m_dir.Path()), (std::vector<std::string>{"link.lse", "list.lse"}));
}

// The same failure injected after every number of bytes a save writes.
TEST_F(SaveFailuresTest, FullDiskAfterAnyNumberOfBytes) {
  const std::string target = m_dir.File("list.lse");
  ASSERT_TRUE(WriteListFile(target, Addresses(3, "old.org")).Ok());
  const AddressSet set = Addresses(12);
  const std::size_t size = WriteListBytes(set).size();
  for (std::size_t limit = 0; limit < size; ++limit) {
    SCOPED_TRACE(limit);
    SetWriteLimitForTesting(static_cast<std::int64_t>(limit));
    ExpectSaveFails(target, set, "Disk full while accessing %1.", /*throughCli=*/false);
    SetWriteLimitForTesting(static_cast<std::int64_t>(limit));
    ExpectSaveFails(m_dir.File("new.lse"), set, "Disk full while accessing %1.", false);
    EXPECT_FALSE(fs::exists(m_dir.File("new.lse")));
  }
  SetWriteLimitForTesting(static_cast<std::int64_t>(size));
  EXPECT_TRUE(WriteListFile(target, set).Ok());
  EXPECT_EQ(ReadBytes(target), WriteListBytes(set));
}

TEST_F(SaveFailuresTest, ReadOnlyTargetAndTargetThatIsAFolder) {
  const std::string target = m_dir.File("list.lse");
  ASSERT_TRUE(WriteListFile(target, Addresses(3)).Ok());
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
  ExpectSaveFails(target, Addresses(5), "Access to %1 was denied.");

  const std::string folder = m_dir.File("folder.lse");
  fs::create_directory(folder);
  ExpectSaveFails(folder, Addresses(5), "Access to %1 was denied.");
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(SaveFailuresTest, PathTooLong) {
  const std::string longName = std::string(300, 'n') + ".lse";
  ExpectSaveFails(m_dir.File(longName), Addresses(5), "%1 contains an invalid path.");
  std::string deep = m_dir.Path();
  while (deep.size() < 5000) deep += "/" + std::string(200, 'd');
  ExpectSaveFails(deep + "/list.lse", Addresses(5), "%1 contains an invalid path.");
  EXPECT_EQ(m_dir.Names(), std::vector<std::string>{});
}

// A folder the user may not write into, holding a list the user may write:
// the list is rewritten in place, while a new list there is refused. Root
// may write anywhere, so as root zofrin-cli runs as the user "nobody".
TEST_F(SaveFailuresTest, FolderWithoutWritePermission) {
  const std::string folder = m_dir.File("locked");
  fs::create_directory(folder);
  const std::string target = folder + "/list.lse";
  ASSERT_TRUE(WriteListFile(target, Addresses(3)).Ok());
  const ino_t inode = InodeOf(target);
  const std::string source = m_dir.File("source.lse");
  ASSERT_TRUE(WriteListFile(source, Addresses(5)).Ok());
  const std::string fresh = folder + "/new.lse";
  if (!IsRoot()) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_TRUE(WriteListFile(target, Addresses(5)).Ok());
    EXPECT_EQ(ReadBytes(target), WriteListBytes(Addresses(5)));
    EXPECT_EQ(InodeOf(target), inode);
    ExpectSaveFails(fresh, Addresses(5), "Access to %1 was denied.");
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"list.lse"});
    return;
  }
  const std::vector<std::string> asNobody = AsNobody({ZOFRIN_CLI});
  if (!fs::exists(asNobody[0]) || RunProcess(AsNobody({ZOFRIN_CLI, "--help"})).exit != 0) {
    GTEST_SKIP() << "zofrin-cli cannot run as another user here";
  }
  auto unionAsNobody = [&](const std::string& out) {
    std::vector<std::string> argv = asNobody;
    argv.insert(argv.end(), {"union", source, source, "-o", out});
    return RunProcess(argv);
  };
  // What the union gives, saved where root may write.
  const std::string expected = m_dir.File("expected.lse");
  ASSERT_EQ(Cli({"union", source, source, "-o", expected}).exit, 0);
  fs::permissions(m_dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  // The folder and the list belong to nobody; the folder is read-only.
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  EXPECT_EQ(unionAsNobody(target).exit, 0);
  EXPECT_EQ(ReadBytes(target), ReadBytes(expected));
  EXPECT_EQ(InodeOf(target), inode);
  const ProcessResult refused = unionAsNobody(fresh);
  EXPECT_EQ(refused.exit, 1);
  EXPECT_EQ(refused.err, CliError(FormatText("Access to %1 was denied.", fresh)));
  ++m_injected;
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"list.lse"});

  // A list of root's that nobody may write, in a folder nobody may write:
  // a new file could not be given root as its owner, so the list is
  // rewritten in place and stays root's.
  const std::string open = m_dir.File("open");
  fs::create_directory(open);
  ASSERT_EQ(::chown(open.c_str(), 65534, 65534), 0);
  const std::string roots = open + "/roots.lse";
  ASSERT_TRUE(WriteListFile(roots, Addresses(3)).Ok());
  fs::permissions(roots, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                             fs::perms::others_write);
  EXPECT_EQ(unionAsNobody(roots).exit, 0);
  EXPECT_EQ(ReadBytes(roots), ReadBytes(expected));
  struct stat st {};
  ASSERT_EQ(::stat(roots.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(NamesIn(open), std::vector<std::string>{"roots.lse"});
}

// zofrin-cli killed at many moments of a long save: before it writes, while
// the new file grows, once it is whole, and at even steps of the run's
// length. The target always holds the old list or the new one, and no
// temporary file is left behind; the next save goes through as usual.
TEST_F(SaveFailuresTest, SaveKilledPartWay) {
  const std::string big = m_dir.File("big.lse");
  const std::string empty = m_dir.File("empty.lse");
  ASSERT_TRUE(WriteListFile(big, Addresses(400000)).Ok());
  WriteBytes(empty, "");
  const std::string folder = m_dir.File("out");
  fs::create_directory(folder);
  const std::string target = folder + "/list.lse";
  const std::string oldBytes = WriteListBytes(Addresses(3, "old.org"));
  const std::vector<std::string> args = {ZOFRIN_CLI, "union", big, empty, "-o", target};

  // The new list, and how long a whole run takes.
  WriteBytes(target, oldBytes);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunProcess(args).exit, 0);
  const auto whole = std::chrono::steady_clock::now() - start;
  const std::string newBytes = ReadBytes(target);
  ASSERT_NE(newBytes, oldBytes);
  ASSERT_EQ(newBytes.size(), WriteListBytes(Addresses(400000)).size());

  // The size of the first file in the folder that is not the target, or -1.
  auto tempSize = [&]() -> long long {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (entry.path().filename() == "list.lse") continue;
      if (std::find(m_strays.begin(), m_strays.end(), entry.path().filename()) != m_strays.end()) {
        continue;
      }
      const auto size = entry.file_size(error);
      return error ? 0 : static_cast<long long>(size);
    }
    return -1;
  };
  using Moment = std::function<bool(std::chrono::steady_clock::duration)>;
  std::vector<std::pair<std::string, Moment>> moments;
  const long long full = static_cast<long long>(newBytes.size());
  for (long long part : {0, 1, 2, 3}) {
    moments.emplace_back("new file at " + std::to_string(part) + "/4",
                         [&, part](auto) { return tempSize() >= full * part / 4; });
  }
  moments.emplace_back("new file whole", [&](auto) { return tempSize() == full; });
  // Renamed into place, before the program has ended.
  ino_t startInode = 0;
  moments.emplace_back("new file renamed", [&](auto) {
    struct stat st {};
    return ::stat(target.c_str(), &st) == 0 && st.st_ino != startInode;
  });
  // Even steps, and more of them near the end, where the file is written.
  for (int step : {0, 10, 20, 30, 40, 50, 60, 70, 80, 85, 88, 90, 92, 94, 95, 96, 97, 98, 99}) {
    moments.emplace_back("at " + std::to_string(step) + "% of a run",
                         [&, step](auto elapsed) { return elapsed >= whole * step / 100; });
  }

  int kills = 0, leftOld = 0, leftNew = 0;
  for (const auto& [name, reached] : moments) {
    SCOPED_TRACE(name);
    WriteBytes(target, oldBytes);
    struct stat st {};
    ::stat(target.c_str(), &st);
    startInode = st.st_ino;
    const pid_t pid = Spawn(args);
    ASSERT_GT(pid, 0);
    const auto began = std::chrono::steady_clock::now();
    int status = 0;
    bool ended = false;
    while (!reached(std::chrono::steady_clock::now() - began)) {
      // Stop waiting once the run has ended by itself.
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      if (std::chrono::steady_clock::now() - began > 60s) break;
    }
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    kills += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    const std::string now = ReadBytes(target);
    EXPECT_TRUE(now == oldBytes || now == newBytes) << "target holds " << now.size() << " bytes";
    leftOld += now == oldBytes;
    leftNew += now == newBytes;
    for (const std::string& entry : NamesIn(folder)) {
      if (entry != "list.lse" &&
          std::find(m_strays.begin(), m_strays.end(), entry) == m_strays.end()) {
        m_strays.push_back(entry);
      }
    }
  }
  EXPECT_GT(kills, 0);
  EXPECT_GT(leftOld, 0);
  EXPECT_EQ(m_strays, std::vector<std::string>{});
  std::printf("[          ] %d saves killed: target old %d times, new %d times; %zu stray files\n",
              kills, leftOld, leftNew, m_strays.size());

  // The strays stay what they are; the next save replaces the target whole.
  std::vector<std::pair<std::string, std::string>> strays;
  for (const std::string& stray : m_strays) {
    strays.emplace_back(stray, ReadBytes(folder + "/" + stray));
  }
  WriteBytes(target, oldBytes);
  ASSERT_EQ(RunProcess(args).exit, 0);
  EXPECT_EQ(ReadBytes(target), newBytes);
  for (const auto& [stray, bytes] : strays) EXPECT_EQ(ReadBytes(folder + "/" + stray), bytes);
  const ProcessResult listed = Cli({"list", "--count", target});
  EXPECT_EQ(listed.out, "400000\n");
}

// zofrin-cli killed at random moments while it rewrites a list with a
// second name where it is, so that the old bytes are kept only in the
// journal beside it: once the list has been opened again, both names show
// the old list or the new one byte for byte, and no journal is left.
TEST_F(SaveFailuresTest, RewriteInPlaceKilledAtRandomMoments) {
  const std::string big = m_dir.File("big.lse");
  const std::string empty = m_dir.File("empty.lse");
  ASSERT_TRUE(WriteListFile(big, Addresses(200000)).Ok());
  WriteBytes(empty, "");
  const std::string folder = m_dir.File("out");
  fs::create_directory(folder);
  const std::string target = folder + "/list.lse";
  const std::string other = folder + "/other.lse";
  const std::string oldBytes = WriteListBytes(Addresses(150000, "old.org"));
  WriteBytes(target, oldBytes);
  ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
  const std::vector<std::string> args = {ZOFRIN_CLI, "union", big, empty, "-o", other};
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunProcess(args).exit, 0);
  const auto whole = std::chrono::steady_clock::now() - start;
  const std::string newBytes = ReadBytes(target);
  ASSERT_EQ(newBytes, WriteListBytes(Addresses(200000)));

  const unsigned seed = std::random_device()();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  // Most moments fall late in the run, where the list is written.
  std::uniform_int_distribution<long long> late(whole.count() / 2, whole.count() * 11 / 10);
  std::uniform_int_distribution<long long> any(0, whole.count());
  int leftOld = 0, leftNew = 0, undone = 0, finished = 0;
  for (int kill = 0; kill < 20; ++kill) {
    WriteBytes(target, oldBytes);
    const pid_t pid = Spawn(args);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(
        std::chrono::steady_clock::duration(kill % 4 == 0 ? any(random) : late(random)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The next opening puts the list right and says so.
    const ProcessResult listed = Cli({"list", "--count", target});
    EXPECT_EQ(listed.exit, 0) << listed.err;
    const std::string finishedText = "zofrin-cli: The last save of " + target +
                                     " was interrupted. The save has been completed.\n";
    const std::string undoneText = "zofrin-cli: The last save of " + target +
                                   " was interrupted. The list has been restored as it was "
                                   "before that save.\n";
    EXPECT_TRUE(listed.err.empty() || listed.err == finishedText || listed.err == undoneText)
        << listed.err;
    undone += listed.err == undoneText;
    finished += listed.err == finishedText;
    const std::string now = ReadBytes(target);
    EXPECT_TRUE(now == oldBytes || now == newBytes) << "the list holds " << now.size() << " bytes";
    EXPECT_EQ(ReadBytes(other), now);
    leftOld += now == oldBytes;
    leftNew += now == newBytes;
    EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"list.lse", "other.lse"}));
  }
  std::printf(
      "[          ] 20 rewrites killed: old %d, new %d; put right on opening: %d undone, "
      "%d completed\n",
      leftOld, leftNew, undone, finished);
}

// What the next opening does with the journal a rewrite left, whatever
// state the list was left in: a list half rewritten gets its old bytes
// back, one with the new bytes whole is kept, and a journal that is torn (cut
// short by a power cut while it was written, so the list was not yet
// touched) or that belongs to another file is passed over. The journal goes
// in every case.
TEST_F(SaveFailuresTest, JournalPutsAnInterruptedRewriteRight) {
  const std::string big = m_dir.File("big.lse");
  ASSERT_TRUE(WriteListFile(big, Addresses(50000)).Ok());
  const std::string target = m_dir.File("list.lse");
  const std::string other = m_dir.File("other.lse");
  const std::string oldBytes = WriteListBytes(Addresses(70000, "old.org"));
  WriteBytes(target, oldBytes);
  ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
  // A real journal, caught by killing a rewrite once it has begun to write
  // the list (so the journal is whole): the new count is shorter than the
  // old one, so the list's first bytes change at once.
  std::string journalName, journal;
  auto head = [&] {
    char bytes[2] = {};
    std::ifstream(target, std::ios::binary).read(bytes, 2);
    return std::string(bytes, 2);
  };
  for (int attempt = 0; attempt < 100 && journal.empty(); ++attempt) {
    WriteBytes(target, oldBytes);
    const pid_t pid = Spawn({ZOFRIN_CLI, "union", big, big, "-o", target});
    bool caught = false;
    while (!caught && ::waitpid(pid, nullptr, WNOHANG) == 0) {
      caught = head() != oldBytes.substr(0, 2);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    for (const std::string& name : NamesIn(m_dir.Path())) {
      if (name.rfind(".zofrin-journal-", 0) != 0) continue;
      if (caught) {
        journalName = name;
        journal = ReadBytes(m_dir.File(name));
      }
      ::unlink(m_dir.File(name).c_str());
    }
  }
  if (journal.size() < 64) GTEST_SKIP() << "no rewrite was caught with its journal";
  const std::string lost = m_dir.File("lost.lse");
  WriteBytes(lost, oldBytes);
  ASSERT_EQ(Cli({"union", big, big, "-o", lost}).exit, 0);
  const std::string newBytes = ReadBytes(lost);
  WriteBytes(lost, oldBytes);
  const std::string said = "zofrin-cli: The last save of " + other + " was interrupted";
  const std::string kept = m_dir.File(journalName + ".kept");
  const std::string keptText = said +
                               ", and the list was changed after that. The list has been left as "
                               "it is. Its contents from before that save were kept in " +
                               kept + ".\n";
  struct Case {
    const char* what;
    std::string journal, list, expected, message;
  };
  // A kill stops a write between pages of memory.
  const std::size_t half = newBytes.size() / 2 / 4096 * 4096;
  std::string halfChanged = newBytes.substr(0, half) + oldBytes.substr(half);
  halfChanged[half + 700] ^= 1;
  const std::string newer = WriteListBytes(Addresses(60000, "newer.org"));
  const Case cases[] = {
      {"half rewritten", journal, newBytes.substr(0, half) + oldBytes.substr(half), oldBytes,
       said + ". The list has been restored as it was before that save.\n"},
      {"rewritten, not yet cut", journal, newBytes + oldBytes.substr(newBytes.size()), newBytes,
       said + ". The save has been completed.\n"},
      // Only the journal was left to remove: nothing to tell.
      {"rewritten whole", journal, newBytes, newBytes, ""},
      {"not yet touched", journal, oldBytes, oldBytes, ""},
      {"torn at its end", journal.substr(0, journal.size() - 1), oldBytes, oldBytes, ""},
      {"torn in its head", journal.substr(0, 40), oldBytes, oldBytes, ""},
      {"a changed byte", journal.substr(0, 100) + char(journal[100] ^ 1) + journal.substr(101),
       oldBytes, oldBytes, ""},
      // Saved since by a program that missed the journal: that list stays.
      {"another list since", journal, newer, newer, keptText},
      {"half rewritten, then a byte changed", journal, halfChanged, halfChanged, keptText},
  };
  ASSERT_GT(oldBytes.size(), newBytes.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(target, c.list);
    WriteBytes(m_dir.File(journalName), c.journal);
    const ProcessResult listed = Cli({"list", "--count", other});
    EXPECT_EQ(listed.err, c.message);
    EXPECT_EQ(listed.exit, 0);
    EXPECT_EQ(ReadBytes(target), c.expected);
    EXPECT_FALSE(fs::exists(m_dir.File(journalName)));
    // A journal set aside is never taken up again.
    EXPECT_EQ(fs::exists(kept), c.message == keptText);
    if (fs::exists(kept)) {
      EXPECT_EQ(Cli({"list", "--count", other}).err, "");
      EXPECT_EQ(ReadBytes(kept), c.journal);
      fs::remove(kept);
    }
  }
  // The journal of the list, beside another file: that file is not its list.
  const std::string foreign = ".zofrin-journal-" + std::to_string(InodeOf(lost));
  WriteBytes(m_dir.File(foreign), journal);
  EXPECT_EQ(Cli({"list", "--count", lost}).err, "");
  EXPECT_EQ(ReadBytes(lost), oldBytes);
  EXPECT_FALSE(fs::exists(m_dir.File(foreign)));
}

// A list with names in two folders, rewritten through the first: the
// interrupted rewrite is put right when the list is opened through the
// second, as the state folder points to the journal. A journal that a
// program missed (here the pointer was lost) never undoes the newer list
// that program saved. And where no journal can be made beside the list,
// the state folder holds it.
TEST_F(SaveFailuresTest, JournalFoundThroughAnyNameOfTheList) {
  const std::string big = m_dir.File("big.lse");
  ASSERT_TRUE(WriteListFile(big, Addresses(50000)).Ok());
  const std::string oldBytes = WriteListBytes(Addresses(70000, "old.org"));
  const std::string newBytes = WriteListBytes(Addresses(50000));
  fs::create_directory(m_dir.File("a"));
  fs::create_directory(m_dir.File("b"));
  const std::string first = m_dir.File("a/list.lse");
  const std::string second = m_dir.File("b/list.lse");
  WriteBytes(first, oldBytes);
  ASSERT_EQ(::link(first.c_str(), second.c_str()), 0);
  const std::vector<std::string> throughFirst = {ZOFRIN_CLI, "union", big, big, "-o", first};
  const std::string journal = ".zofrin-journal-" + std::to_string(InodeOf(first));
  const std::string said = "zofrin-cli: The last save of " + second + " was interrupted";

  bool caught = false;
  for (int attempt = 0; attempt < 50 && !caught; ++attempt) {
    WriteBytes(first, oldBytes);
    caught = KillMidRewrite(throughFirst, first);
    caught = caught && fs::exists(m_dir.File("a/" + journal)) && StateEntries().size() == 1;
  }
  if (!caught) GTEST_SKIP() << "no rewrite was caught with its journal";
  const ProcessResult listed = Cli({"list", "--count", second});
  EXPECT_EQ(listed.exit, 0);
  const std::string now = ReadBytes(second);
  EXPECT_TRUE(now == oldBytes || now == newBytes) << "the list holds " << now.size() << " bytes";
  // Nothing is told when the rewrite had only its journal left to remove.
  EXPECT_TRUE(listed.err.empty() ? now == newBytes : listed.err.rfind(said + ".", 0) == 0)
      << listed.err;
  EXPECT_EQ(NamesIn(m_dir.File("a")), std::vector<std::string>{"list.lse"});
  EXPECT_EQ(StateEntries(), std::vector<std::string>{});

  // The pointer lost: a save through the second name misses the journal.
  caught = false;
  for (int attempt = 0; attempt < 50 && !caught; ++attempt) {
    WriteBytes(first, oldBytes);
    caught = KillMidRewrite(throughFirst, first) && fs::exists(m_dir.File("a/" + journal));
  }
  if (!caught) GTEST_SKIP() << "no rewrite was caught with its journal";
  fs::remove_all(m_state.File("zofrin"));
  const std::string newer = m_dir.File("newer.lse");
  ASSERT_TRUE(WriteListFile(newer, Addresses(60000, "newer.org")).Ok());
  ASSERT_EQ(Cli({"union", newer, newer, "-o", second}).exit, 0);
  const std::string newerBytes = ReadBytes(newer);
  ASSERT_EQ(ReadBytes(second), newerBytes);
  const ProcessResult stale = Cli({"list", "--count", first});
  EXPECT_EQ(stale.exit, 0);
  EXPECT_NE(stale.err.find("was changed after that"), std::string::npos) << stale.err;
  EXPECT_EQ(ReadBytes(first), newerBytes);
  EXPECT_EQ(NamesIn(m_dir.File("a")), (std::vector<std::string>{journal + ".kept", "list.lse"}));
  EXPECT_EQ(Cli({"list", "--count", first}).err, "");

  // A folder of that name beside the list: the journal goes to the state
  // folder, and is found there.
  fs::remove(m_dir.File("a/" + journal + ".kept"));
  fs::create_directory(m_dir.File("a/" + journal));
  caught = false;
  for (int attempt = 0; attempt < 50 && !caught; ++attempt) {
    WriteBytes(first, oldBytes);
    caught = KillMidRewrite(throughFirst, first) && StateEntries().size() == 1;
  }
  if (!caught) GTEST_SKIP() << "no rewrite was caught with its journal";
  EXPECT_EQ(Cli({"list", "--count", first}).exit, 0);
  const std::string settled = ReadBytes(first);
  EXPECT_TRUE(settled == oldBytes || settled == newBytes) << settled.size() << " bytes";
  EXPECT_EQ(StateEntries(), std::vector<std::string>{});
}

// A save that must find the file as it was read (as the desktop program
// saves its own list) fails, touching nothing, when another program changed
// it meanwhile, and tells what the file is now; saved over that, it goes.
TEST_F(SaveFailuresTest, SaveOverOnlyTheFileThatWasRead) {
  const std::string target = m_dir.File("list.lse");
  WriteBytes(target, WriteListBytes(Addresses(3)));
  std::string bytes;
  FileIdentity read, found, saved;
  ASSERT_EQ(ReadWholeFile(target, bytes, nullptr, nullptr, &read), FileErrorCause::kNone);
  const std::string theirs = WriteListBytes(Addresses(4, "theirs.org"));
  WriteBytes(target, theirs);
  const std::string ours = WriteListBytes(Addresses(5));
  EXPECT_EQ(SaveFileBytes(target, ours, &read, &found), FileErrorCause::kChanged);
  EXPECT_EQ(ReadBytes(target), theirs);
  EXPECT_NE(found, read);
  EXPECT_EQ(SaveFileBytes(target, ours, &found, &saved), FileErrorCause::kNone);
  EXPECT_EQ(ReadBytes(target), ours);
  ASSERT_EQ(ReadWholeFile(target, bytes, nullptr, nullptr, &read), FileErrorCause::kNone);
  EXPECT_EQ(saved, read);
}

// An access control list (here one that lets another user write, with a
// mask wider than the group's own entry) and other extended attributes are
// kept by a save that replaces the file, and the group keeps its rights.
TEST_F(SaveFailuresTest, AccessControlListAndAttributesKept) {
  const std::string target = m_dir.File("list.lse");
  ASSERT_TRUE(WriteListFile(target, Addresses(3)).Ok());
  acl_t acl = acl_from_text("u::rw-,u:65534:rw-,g::r--,m::rw-,o::---");
  ASSERT_NE(acl, nullptr);
  if (acl_set_file(target.c_str(), ACL_TYPE_ACCESS, acl) != 0) {
    acl_free(acl);
    GTEST_SKIP() << "the file system keeps no access control lists";
  }
  acl_free(acl);
  ASSERT_EQ(::setxattr(target.c_str(), "user.origin", "import", 6, 0), 0);
  auto aclText = [&] {
    acl_t now = acl_get_file(target.c_str(), ACL_TYPE_ACCESS);
    char* text = acl_to_any_text(now, nullptr, ',', 0);
    std::string result = text ? text : "";
    acl_free(text);
    acl_free(now);
    return result;
  };
  const std::string before = aclText();
  const unsigned mode = ModeOf(target);
  const ino_t inode = InodeOf(target);
  ASSERT_TRUE(WriteListFile(target, Addresses(9)).Ok());
  EXPECT_NE(InodeOf(target), inode);
  EXPECT_EQ(ReadBytes(target), WriteListBytes(Addresses(9)));
  EXPECT_EQ(aclText(), before);
  EXPECT_EQ(ModeOf(target), mode);
  char value[16] = {};
  EXPECT_EQ(::getxattr(target.c_str(), "user.origin", value, sizeof value), 6);
  EXPECT_STREQ(value, "import");

  // In a folder whose default access control list new files inherit, a
  // list without one gets none by a save.
  const std::string folder = m_dir.File("inheriting");
  fs::create_directory(folder);
  const std::string plain = folder + "/plain.lse";
  ASSERT_TRUE(WriteListFile(plain, Addresses(3)).Ok());
  const unsigned plainMode = ModeOf(plain);
  acl = acl_from_text("u::rwx,u:65534:rwx,g::r-x,m::rwx,o::---");
  ASSERT_EQ(acl_set_file(folder.c_str(), ACL_TYPE_DEFAULT, acl), 0);
  acl_free(acl);
  ASSERT_TRUE(WriteListFile(plain, Addresses(9)).Ok());
  EXPECT_EQ(ReadBytes(plain), WriteListBytes(Addresses(9)));
  EXPECT_LT(::getxattr(plain.c_str(), "system.posix_acl_access", nullptr, 0), 0);
  EXPECT_EQ(ModeOf(plain), plainMode);
}

// Any name the system allows is saved, new and over an old list, and
// rewritten in place.
TEST_F(SaveFailuresTest, LongestNamesAreSaved) {
  const std::string target = m_dir.File(std::string(251, 'n') + ".lse");
  for (const std::size_t count : {3, 5}) {
    ASSERT_TRUE(WriteListFile(target, Addresses(count)).Ok());
    EXPECT_EQ(ReadBytes(target), WriteListBytes(Addresses(count)));
  }
  ASSERT_EQ(::link(target.c_str(), m_dir.File("short.lse").c_str()), 0);
  ASSERT_TRUE(WriteListFile(target, Addresses(7)).Ok());
  EXPECT_EQ(ReadBytes(m_dir.File("short.lse")), WriteListBytes(Addresses(7)));
  EXPECT_EQ(m_dir.Names(), (std::vector<std::string>{std::string(251, 'n') + ".lse", "short.lse"}));
}

// In a sticky folder that anyone may write into, as the system's temporary
// folder is, the user nobody plants links and files and reads whatever it
// can while root saves there. A link of nobody's is never followed, an old
// or a new list is never redirected, nothing of a private list can be read
// while it is written, and every save of root's own lists goes through.
TEST_F(SaveFailuresTest, AnotherUserInAStickyFolder) {
  if (!IsRoot()) GTEST_SKIP() << "acting as another user needs root";
  if (RunProcess(AsNobody({ZOFRIN_CLI, "--help"})).exit != 0) {
    GTEST_SKIP() << "zofrin-cli cannot run as another user here";
  }
  fs::permissions(m_dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  const std::string shared = m_dir.File("shared");
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  auto asNobody = [](std::vector<std::string> argv) { return RunProcess(AsNobody(argv)); };
  const std::string secret = m_dir.File("secret");
  WriteBytes(secret, "root's own bytes");
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  const std::string source = m_dir.File("source.lse");
  ASSERT_TRUE(WriteListFile(source, Addresses(20000, "private.org")).Ok());
  fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write);

  // Links planted by nobody: to a file of root's, and to a file not there.
  ASSERT_EQ(asNobody({"/bin/ln", "-s", secret, shared + "/out.lse"}).exit, 0);
  ASSERT_EQ(asNobody({"/bin/ln", "-s", m_dir.File("made.lse"), shared + "/new.lse"}).exit, 0);
  for (const char* name : {"/out.lse", "/new.lse"}) {
    SCOPED_TRACE(name);
    const std::string out = shared + name;
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"union", source, source, "-o", out}, {"add", out, "ann@example.com"}}) {
      const ProcessResult refused = Cli(args);
      EXPECT_EQ(refused.exit, 1);
      EXPECT_EQ(refused.err, CliError(FormatText("Access to %1 was denied.", out)));
    }
    EXPECT_FALSE(WriteListFile(out, Addresses(2)).Ok());
  }
  EXPECT_EQ(ReadBytes(secret), "root's own bytes");
  EXPECT_FALSE(fs::exists(m_dir.File("made.lse")));
  // A link of root's own there is followed.
  fs::create_symlink(m_dir.File("mine.lse"), shared + "/mine.lse");
  EXPECT_EQ(Cli({"union", source, source, "-o", shared + "/mine.lse"}).exit, 0);
  EXPECT_EQ(Cli({"list", "--count", m_dir.File("mine.lse")}).out, "20000\n");
  fs::remove(shared + "/mine.lse");
  fs::remove(m_dir.File("mine.lse"));

  // Files nobody makes where temporary files and journals might go.
  // A private list replaced on saving, and one with two names rewritten in
  // place.
  const std::string priv = shared + "/private.lse";
  const std::string linked = shared + "/linked.lse";
  ASSERT_TRUE(WriteListFile(priv, Addresses(1)).Ok());
  ASSERT_TRUE(WriteListFile(linked, Addresses(20000, "private.org")).Ok());
  fs::permissions(priv, fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(linked, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(::link(linked.c_str(), (shared + "/second.lse").c_str()), 0);
  std::vector<std::string> planted = {".zofrin-journal-" + std::to_string(InodeOf(priv)),
                                      ".zofrin-journal-" + std::to_string(InodeOf(linked))};
  for (int i = 0; i < 50; ++i) {
    planted.push_back(".zofrin-" + std::string(14, '0') + std::to_string(10 + i) + ".tmp");
    planted.push_back("private.lse.tmp-" + std::to_string(i));
  }
  for (const std::string& name : planted) {
    ASSERT_EQ(asNobody({"/usr/bin/touch", shared + "/" + name}).exit, 0) << name;
  }

  // nobody reads every file there, over and over, while root saves.
  const std::string spied = m_dir.File("spied");
  const int spyOut = ::open(spied.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(spyOut, 0);
  const pid_t spy = Spawn(AsNobody({"/bin/sh", "-c",
                                    "while [ ! -e \"$0/stop\" ]; do for f in \"$0\"/.??* \"$0\"/*; "
                                    "do cat -- \"$f\" 2>/dev/null; done; done",
                                    shared}),
                          -1, spyOut);
  ::close(spyOut);
  ASSERT_GT(spy, 0);
  int failed = 0;
  const std::string empty = m_dir.File("empty.lse");
  WriteBytes(empty, "");
  for (int round = 0; round < 10; ++round) {
    failed += Cli({"union", source, empty, "-o", priv}).exit != 0;
    failed += Cli({"add", linked, "x" + std::to_string(round) + "@example.com"}).exit != 0;
  }
  WriteBytes(shared + "/stop", "");
  ::waitpid(spy, nullptr, 0);
  EXPECT_EQ(failed, 0);
  const std::string seen = ReadBytes(spied);
  EXPECT_EQ(seen.find("private.org"), std::string::npos) << "nobody read a private list";
  EXPECT_EQ(Cli({"list", "--count", priv}).out, "20000\n");
  EXPECT_EQ(Cli({"list", "--count", linked}).out, "20010\n");
  EXPECT_EQ(ReadBytes(shared + "/second.lse"), ReadBytes(linked));
  EXPECT_EQ(ModeOf(priv), 0600u);
  // What nobody planted is still there and still nobody's.
  for (const std::string& name : planted) {
    struct stat st {};
    EXPECT_EQ(::lstat((shared + "/" + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_uid, 65534u) << name;
  }
}

}  // namespace
