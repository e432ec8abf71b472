#include "address/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

namespace zofrin {
namespace {

std::atomic<std::int64_t> g_writeLimit{-1};

// Writes all of `bytes`, honouring the test limit.
FileErrorCause WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    std::size_t chunk = left;
    const std::int64_t limit = g_writeLimit.load();
    if (limit >= 0) {
      if (limit == 0) return FileErrorCause::kDiskFull;
      chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(limit));
    }
    const ssize_t n = ::write(fd, p, std::min<std::size_t>(chunk, 1 << 30));
    if (n < 0) {
      if (errno == EINTR) continue;
      return CauseFromErrno(errno);
    }
    if (n == 0) return FileErrorCause::kDiskFull;
    if (limit >= 0) g_writeLimit.store(limit - n);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return FileErrorCause::kNone;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

InputFile::InputFile(InputFile&& other) noexcept
    : m_fd(other.m_fd), m_owned(other.m_owned), m_size(other.m_size), m_left(other.m_left) {
  other.m_fd = -1;
  other.m_owned = false;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (m_owned && m_fd >= 0) ::close(m_fd);
    m_fd = other.m_fd;
    m_owned = other.m_owned;
    m_size = other.m_size;
    m_left = other.m_left;
    other.m_fd = -1;
    other.m_owned = false;
  }
  return *this;
}

InputFile::~InputFile() {
  if (m_owned && m_fd >= 0) ::close(m_fd);
}

namespace {

// How long a reader or a writer waits for another of ours to finish with a
// file before it gives up with a locking violation.
constexpr int kLockWaitMs = 10000;

// Takes the advisory lock `operation` (LOCK_SH or LOCK_EX) on `fd`, waiting
// a little at a time.
FileErrorCause Lock(int fd, int operation) {
  for (int waited = 0;; waited += 5) {
    if (::flock(fd, operation | LOCK_NB) == 0) return FileErrorCause::kNone;
    if (errno == EINTR) continue;
    // A file system without locks: nothing of ours can be kept apart there.
    if (errno == ENOLCK || errno == EOPNOTSUPP) return FileErrorCause::kNone;
    if (errno != EWOULDBLOCK) return CauseFromErrno(errno);
    if (waited >= kLockWaitMs) return FileErrorCause::kLockViolation;
    ::usleep(5000);
  }
}

// Why a file of mode `mode` is not read or written: a folder, or anything
// else that is not a regular file.
FileErrorCause RefusalOf(mode_t mode) {
  if (S_ISREG(mode)) return FileErrorCause::kNone;
  return S_ISDIR(mode) ? FileErrorCause::kAccessDenied : FileErrorCause::kInvalidFile;
}

// Opens `path` with `flags` if it is a regular file, without waiting on a
// FIFO or a device; `st` receives what the file is. Answers the descriptor,
// or -1 with `cause` set.
int OpenRegular(const char* path, int flags, struct stat& st, FileErrorCause& cause) {
  const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    cause = CauseFromErrno(errno);
    return -1;
  }
  cause = ::fstat(fd, &st) != 0 ? CauseFromErrno(errno) : RefusalOf(st.st_mode);
  if (cause == FileErrorCause::kNone && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK)) {
    cause = CauseFromErrno(errno);
  }
  if (cause != FileErrorCause::kNone) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

FileErrorCause InputFile::Open(const std::string& path) {
  if (path.empty()) return FileErrorCause::kBadPath;
  if (path.find('\0') != std::string::npos) return FileErrorCause::kBadPath;
  struct stat st {};
  FileErrorCause cause = FileErrorCause::kNone;
  const int fd = OpenRegular(path.c_str(), O_RDONLY, st, cause);
  if (fd < 0) return cause;
  *this = InputFile();
  m_fd = fd;
  m_owned = true;
  m_size = static_cast<std::uint64_t>(st.st_size);
  m_left = m_size;
  return FileErrorCause::kNone;
}

FileErrorCause InputFile::OpenStandardInput() {
  *this = InputFile();
  struct stat st {};
  if (::fstat(0, &st) == 0 && S_ISDIR(st.st_mode)) return FileErrorCause::kAccessDenied;
  m_fd = 0;
  m_owned = false;
  return FileErrorCause::kNone;
}

FileErrorCause InputFile::LockShared() {
  if (const FileErrorCause cause = Lock(m_fd, LOCK_SH); cause != FileErrorCause::kNone) {
    return cause;
  }
  struct stat st {};
  if (::fstat(m_fd, &st) != 0) return CauseFromErrno(errno);
  m_size = static_cast<std::uint64_t>(st.st_size);
  m_left = m_size;
  return FileErrorCause::kNone;
}

std::size_t InputFile::Read(char* buffer, std::size_t size, FileErrorCause& cause) {
  if (size > m_left) size = static_cast<std::size_t>(m_left);
  std::size_t total = 0;
  while (total < size) {
    const ssize_t n = ::read(m_fd, buffer + total, std::min<std::size_t>(size - total, 1 << 30));
    if (n < 0) {
      if (errno == EINTR) continue;
      cause = CauseFromErrno(errno);
      break;
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  if (m_left != UINT64_MAX) m_left -= total;
  return total;
}

namespace {

// A descriptor, closed when the object goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : m_fd(fd) {}
  Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.m_fd, -1));
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  void Reset(int fd = -1) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }
  int Get() const { return m_fd; }
  bool Valid() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Writes all of `bytes` at `offset`, ignoring the test limit: used for the
// journal and to put old bytes back where they stood.
FileErrorCause WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::pwrite(fd, p, std::min<std::size_t>(left, 1 << 30), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return CauseFromErrno(errno);
    if (n == 0) return FileErrorCause::kDiskFull;
    p += n;
    offset += n;
    left -= static_cast<std::size_t>(n);
  }
  return FileErrorCause::kNone;
}

// The first `size` bytes of `fd` (fewer at its end) into `out`.
FileErrorCause ReadAllAt(int fd, std::string& out, std::uint64_t size) {
  out.resize(size);
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n =
        ::pread(fd, out.data() + got, std::min<std::size_t>(out.size() - got, 1 << 30),
                static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return CauseFromErrno(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return FileErrorCause::kNone;
}

// CRC-32 (the one of zip and PNG), to tell a whole journal from a torn one.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (const char byte : bytes)
    crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Where a file lies: its folder, open, and its name there. Found from the
// opened file itself, so that every link on the way was followed by the
// kernel, and checked to name that file still.
struct Place {
  Fd dir;
  std::string name;
};

bool FindPlace(int fd, const struct stat& st, Place& place) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::string target(PATH_MAX + 1, '\0');
  const ssize_t n = ::readlink(self.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size() || target.front() != '/') return false;
  target.resize(static_cast<std::size_t>(n));
  const auto slash = target.rfind('/');
  const std::string folder = slash == 0 ? "/" : target.substr(0, slash);
  place.name = target.substr(slash + 1);
  place.dir.Reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat now {};
  return place.dir.Valid() && !place.name.empty() &&
         ::fstatat(place.dir.Get(), place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameInode(now, st);
}

// Makes the folder's entries durable. File systems that cannot sync a
// folder say so with EINVAL or EROFS; that is no failure.
FileErrorCause SyncFolder(const Place& place) {
  if (place.dir.Valid() && ::fsync(place.dir.Get()) != 0 && errno != EINVAL && errno != EROFS) {
    return CauseFromErrno(errno);
  }
  return FileErrorCause::kNone;
}

// Whether the kernel's rule for links in sticky folders that anyone may
// write into lets this user follow the link `path` names, if it is one: only
// a link of the user's own or of the folder's owner is followed there. The
// same rule is kept here where the system does not enforce it, so that a
// link planted by another user never redirects a save.
bool LinkMayBeFollowed(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
  struct stat folder {};
  if (::stat(FolderOf(path).c_str(), &folder) != 0) return false;
  const bool sticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !sticky || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// ---- The journal of a rewrite in place.
//
// Before a list is rewritten where it is, its old bytes go to a journal,
// flushed to disk with its folder, and the journal is removed once the new
// bytes are flushed. Whoever opens the list next and finds the journal puts
// the list right first. The journal ends with a checksum of all it holds,
// so a journal torn by a power cut is known as such; it was still being
// written, so the list was not yet touched.
//
// The journal lies beside the list where a file can be made there, else in
// this user's state folder under a name made of the list's file system and
// identity. A list with other names (hard links, maybe in other folders)
// also gets a pointer to its journal in the state folder, so that opening
// it by another name finds the journal too.
//
// Putting a list right never takes a newer list for a half-written one: the
// journal holds, besides the old bytes, a checksum of every block of the new
// ones, and the old bytes are put back only when every block of the list is
// the old block or the new one, as a rewrite cut short leaves it. A list
// that is neither is left as it is, and its journal set aside.
//
// Layout, numbers little-endian in 64 bits: "ZOFRJNL2", the list's device,
// inode and birth time, the old size, the new size, the CRC-32 of the old
// bytes and of the new ones (one number); the CRC-32 of each block of the
// new bytes in 32 bits; the old bytes; then the CRC-32 of everything before
// it in 32 bits.

constexpr std::string_view kJournalMagic = "ZOFRJNL2";
constexpr std::size_t kJournalHead = 8 + 6 * 8;
// A disk's smallest write: a power cut leaves each such block of a list
// that was being rewritten old or new.
constexpr std::size_t kBlock = 512;

// A file name made without allocating: once a list has been rewritten,
// removing its journal must not fail for want of memory.
class ShortName {
 public:
  const char* c_str() const { return m_text; }
  bool empty() const { return m_text[0] == '\0'; }

 protected:
  char m_text[96] = {};
};

// The journal's name beside the list.
class JournalName : public ShortName {
 public:
  explicit JournalName(const struct stat& st) {
    std::snprintf(m_text, sizeof m_text, ".zofrin-journal-%ju",
                  static_cast<std::uintmax_t>(st.st_ino));
  }
};

// The birth time of a file, which tells it from a later file that got the
// same inode number; 0 where the file system keeps none.
std::uint64_t BirthOf(int fd) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME)) {
    return 0;
  }
  return static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec;
}

// The name of a list's journal, or of the pointer to it, in the state
// folder: the file system's own identity (which, unlike the device number,
// stays from one boot to the next), the inode and the birth time.
class StateName : public ShortName {
 public:
  StateName(int fd, const struct stat& st) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return;
    std::uint64_t id = 0;
    std::memcpy(&id, &fs.f_fsid, std::min(sizeof id, sizeof fs.f_fsid));
    std::snprintf(m_text, sizeof m_text, "%016jx-%ju-%ju", static_cast<std::uintmax_t>(id),
                  static_cast<std::uintmax_t>(st.st_ino), static_cast<std::uintmax_t>(BirthOf(fd)));
  }
};

FileErrorCause SyncDir(int dir) {
  if (dir >= 0 && ::fsync(dir) != 0 && errno != EINVAL && errno != EROFS) {
    return CauseFromErrno(errno);
  }
  return FileErrorCause::kNone;
}

// Opens the folder `path`, made with `mode` if it is not there, when it is
// this user's alone; else an invalid descriptor.
Fd OwnFolder(const std::string& path, mode_t mode, bool make) {
  if (make) ::mkdir(path.c_str(), mode);
  Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (dir.Valid() &&
      (::fstat(dir.Get(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0)) {
    dir.Reset();
  }
  return dir;
}

// This user's state folders for journals, in the order they are tried:
// the one in the home folder, then one in /var/tmp (which outlives a boot)
// for users whose home folder cannot be written. With `make`, missing
// folders are made.
std::array<Fd, 2> StateFolders(bool make) {
  std::array<Fd, 2> dirs;
  std::string base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
    base = state;
    if (make) ::mkdir(state, 0700);
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    // Only a home folder of this user's own: one inherited from another
    // user (through sudo) is left alone.
    struct stat st {};
    if (::stat(home, &st) == 0 && st.st_uid == ::geteuid()) {
      base = std::string(home) + "/.local";
      if (make) ::mkdir(base.c_str(), 0755);
      base += "/state";
      if (make) ::mkdir(base.c_str(), 0700);
    }
  }
  if (!base.empty()) dirs[0] = OwnFolder(base + "/zofrin", 0700, make);
  dirs[1] =
      OwnFolder("/var/tmp/zofrin-" + std::to_string(::geteuid()), 0700, make && !dirs[0].Valid());
  return dirs;
}

void PutNumber(std::string& out, std::uint64_t value, int bytes = 8) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t GetNumber(const char* p, int bytes = 8) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(p[i]);
  return value;
}

struct Journal {
  std::uint64_t dev = 0, ino = 0, birth = 0, oldSize = 0, newSize = 0;
  std::uint32_t oldCrc = 0, newCrc = 0;
  std::string_view blockCrcs;  // four bytes for each block of the new bytes
  std::string_view old;
};

std::size_t BlockCount(std::uint64_t size) {
  return static_cast<std::size_t>((size + kBlock - 1) / kBlock);
}

// The journal's bytes before the old ones, for a rewrite to `bytes`.
std::string JournalHead(const Journal& journal, std::string_view bytes) {
  std::string head(kJournalMagic);
  PutNumber(head, journal.dev);
  PutNumber(head, journal.ino);
  PutNumber(head, journal.birth);
  PutNumber(head, journal.oldSize);
  PutNumber(head, journal.newSize);
  PutNumber(head, journal.oldCrc | (std::uint64_t{journal.newCrc} << 32));
  head.reserve(head.size() + 4 * BlockCount(bytes.size()));
  for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
    PutNumber(head, Crc32(bytes.substr(at, kBlock)), 4);
  }
  return head;
}

// Whether `bytes` are a whole journal; `journal` then views into them.
bool ParseJournal(std::string_view bytes, Journal& journal) {
  if (bytes.size() < kJournalHead + 4 || bytes.substr(0, 8) != kJournalMagic) return false;
  const char* p = bytes.data() + 8;
  journal.dev = GetNumber(p);
  journal.ino = GetNumber(p + 8);
  journal.birth = GetNumber(p + 16);
  journal.oldSize = GetNumber(p + 24);
  journal.newSize = GetNumber(p + 32);
  const std::uint64_t crcs = GetNumber(p + 40);
  journal.oldCrc = static_cast<std::uint32_t>(crcs);
  journal.newCrc = static_cast<std::uint32_t>(crcs >> 32);
  const std::size_t room = bytes.size() - kJournalHead - 4;
  if (journal.newSize / kBlock > room || journal.oldSize > room) return false;
  const std::size_t blockBytes = 4 * BlockCount(journal.newSize);
  if (blockBytes > room || journal.oldSize != room - blockBytes) return false;
  const std::string_view covered = bytes.substr(0, bytes.size() - 4);
  if (Crc32(covered) != GetNumber(bytes.data() + covered.size(), 4)) return false;
  journal.blockCrcs = bytes.substr(kJournalHead, blockBytes);
  journal.old = bytes.substr(kJournalHead + blockBytes, journal.oldSize);
  return journal.oldCrc == Crc32(journal.old);
}

// A journal found for a list: where it lies, and the pointer to it in the
// state folder, if any.
struct FoundJournal {
  Fd dir;
  std::string name;
  Fd pointerDir;
  std::string pointerName;
  std::string bytes;
  Journal journal;
  bool present = false;  // a file of ours by a journal's name is there
  bool whole = false;    // it is whole and belongs to this very list
};

// Reads the journal `name` in `dir` into `found` when it may have been made
// by someone who may write the list `fd` (of `st`). False when there is no
// such file. An error reading it leaves it for a later opening.
bool LoadJournalAt(int fd, const struct stat& st, Fd dir, const std::string& name,
                   FoundJournal& found) {
  const Fd file(
      ::openat(dir.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat js {};
  if (!file.Valid() || ::fstat(file.Get(), &js) != 0 || !S_ISREG(js.st_mode)) return false;
  // Only someone who may write the list can have made it: its owner, root,
  // this user, a member of its group where the group may write it, anyone
  // where everyone may. One planted by someone else is neither read nor
  // removed.
  const bool byWriter = js.st_uid == st.st_uid || js.st_uid == 0 || js.st_uid == ::geteuid() ||
                        (st.st_mode & S_IWOTH) != 0 ||
                        ((st.st_mode & S_IWGRP) != 0 && js.st_gid == st.st_gid);
  if (!byWriter) return false;
  found.dir = std::move(dir);
  found.name = name;
  // Unreadable now is not torn: it stays for a later opening.
  if (ReadAllAt(file.Get(), found.bytes, static_cast<std::uint64_t>(js.st_size)) !=
      FileErrorCause::kNone) {
    return false;
  }
  found.present = true;
  // The inode and its birth tell the list; the device number is not asked,
  // since it may change from one boot to the next, and a power cut means a
  // new boot.
  found.whole = ParseJournal(found.bytes, found.journal) &&
                found.journal.ino == static_cast<std::uint64_t>(st.st_ino) &&
                found.journal.birth == BirthOf(fd);
  return true;
}

// Finds the journal of the list `fd` (of `st`, in the folder `place` when
// known): beside it, or through the state folder.
bool FindJournal(int fd, const struct stat& st, const Place* place, FoundJournal& found) {
  if (place && place->dir.Valid() &&
      LoadJournalAt(fd, st, Fd(::dup(place->dir.Get())), JournalName(st).c_str(), found)) {
    // A pointer to it may be in the state folder too.
    const StateName key(fd, st);
    for (Fd& dir : StateFolders(false)) {
      struct stat link {};
      if (!key.empty() && dir.Valid() &&
          ::fstatat(dir.Get(), key.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(link.st_mode)) {
        found.pointerDir = std::move(dir);
        found.pointerName = key.c_str();
        break;
      }
    }
    return true;
  }
  const StateName key(fd, st);
  if (key.empty()) return false;
  for (Fd& dir : StateFolders(false)) {
    if (!dir.Valid()) continue;
    struct stat link {};
    if (::fstatat(dir.Get(), key.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISLNK(link.st_mode)) return LoadJournalAt(fd, st, std::move(dir), key.c_str(), found);
    // A pointer to the journal beside another name of the list.
    std::string target(PATH_MAX + 1, '\0');
    const ssize_t n = ::readlinkat(dir.Get(), key.c_str(), target.data(), target.size());
    const int pointerDir = dir.Get();
    found.pointerDir = std::move(dir);
    found.pointerName = key.c_str();
    if (n <= 1 || static_cast<std::size_t>(n) >= target.size() || target.front() != '/') {
      return true;
    }
    target.resize(static_cast<std::size_t>(n));
    const auto slash = target.rfind('/');
    Fd folder(::open(slash == 0 ? "/" : target.substr(0, slash).c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid() ||
        !LoadJournalAt(fd, st, std::move(folder), target.substr(slash + 1), found)) {
      // The journal it points to is gone: the pointer goes too.
      ::unlinkat(pointerDir, found.pointerName.c_str(), 0);
      found.pointerDir.Reset();
      found.pointerName.clear();
      return false;
    }
    return true;
  }
  return false;
}

// Removes a journal, and the pointer to it, without allocating: `journal`
// is a FoundJournal or a JournalMade.
template <class Where>
void RemoveJournal(const Where& where) {
  if (where.dir.Valid() && ::unlinkat(where.dir.Get(), where.name.c_str(), 0) == 0) {
    SyncDir(where.dir.Get());
  }
  if (where.pointerDir.Valid()) ::unlinkat(where.pointerDir.Get(), where.pointerName.c_str(), 0);
}

// What a list holds with respect to the journal of its rewrite.
enum class Verdict {
  kOld,      // the old bytes: the list was not touched
  kNew,      // the new bytes, maybe followed by old ones still to cut
  kTorn,     // a mix of old and new blocks, as a rewrite cut short leaves it
  kNeither,  // something else: changed since, by a program that missed the journal
};

Verdict Judge(const Journal& journal, std::string_view current) {
  const std::string_view old = journal.old;
  if (current == old) return Verdict::kOld;
  const std::size_t newSize = static_cast<std::size_t>(journal.newSize);
  const std::size_t low = std::min<std::size_t>(old.size(), newSize);
  const std::size_t high = std::max<std::size_t>(old.size(), newSize);
  if (current.size() < low || current.size() > high) return Verdict::kNeither;
  // Beyond the new bytes, a list not yet cut to its new size holds old ones.
  if (current.size() >= newSize && Crc32(current.substr(0, newSize)) == journal.newCrc &&
      (current.size() == newSize ||
       current.substr(newSize) == old.substr(newSize, current.size() - newSize))) {
    return Verdict::kNew;
  }
  for (std::size_t at = 0; at < current.size(); at += kBlock) {
    const std::string_view block = current.substr(at, kBlock);
    if (at + block.size() <= old.size() && block == old.substr(at, block.size())) continue;
    // A new block, followed by old bytes where the new ones end within it.
    const std::size_t newPart = at < newSize ? std::min(kBlock, newSize - at) : 0;
    if (newPart > 0 && block.size() >= newPart &&
        Crc32(block.substr(0, newPart)) ==
            GetNumber(journal.blockCrcs.data() + 4 * (at / kBlock), 4) &&
        block.substr(newPart) ==
            old.substr(std::min(old.size(), at + newPart), block.size() - newPart)) {
      continue;
    }
    // Past the old end, a block the file system had not yet filled reads
    // as zeros after a power cut.
    if (at >= old.size() && block.find_first_not_of('\0') == std::string_view::npos) continue;
    // The last block, where a power cut may have left the size between
    // the old one and the new one.
    if (at + kBlock >= current.size() && current.size() != old.size() &&
        current.size() != newSize) {
      continue;
    }
    return Verdict::kNeither;
  }
  return Verdict::kTorn;
}

// What a list holds once a journal is taken into account, and what that
// did: `current` (its bytes as they are) itself when it holds the old or
// the new bytes whole, or something the journal does not describe; the new
// bytes when only a length was left to cut; the old bytes when it was torn.
Recovery Settle(const Journal& journal, std::string_view current, std::string_view& settled) {
  settled = current;
  switch (Judge(journal, current)) {
    case Verdict::kOld: return Recovery::kNone;
    case Verdict::kNew:
      settled = current.substr(0, static_cast<std::size_t>(journal.newSize));
      // Nothing was left to do but remove the journal: nothing to tell.
      return settled.size() == current.size() ? Recovery::kNone : Recovery::kFinished;
    case Verdict::kTorn: settled = journal.old; return Recovery::kUndone;
    case Verdict::kNeither: return Recovery::kKept;
  }
  return Recovery::kNone;
}

// The absolute name of `name` in the folder `dir`, for a message.
std::string NameIn(int dir, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(dir);
  std::string folder(PATH_MAX + 1, '\0');
  const ssize_t n = ::readlink(self.c_str(), folder.data(), folder.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= folder.size()) return name;
  folder.resize(static_cast<std::size_t>(n));
  return (folder == "/" ? "" : folder) + "/" + name;
}

// Puts right the list `fd`, open for writing and locked exclusively, when a
// rewrite of it was cut short, and removes the journal. A list that the
// journal does not describe keeps its bytes, and the journal is set aside
// under another name, where no opening takes it up again.
FileErrorCause ApplyJournal(int fd, const struct stat& st, const Place* place,
                            RecoveryReport* recovery) {
  FoundJournal found;
  if (!FindJournal(fd, st, place, found)) return FileErrorCause::kNone;
  if (!found.whole) {
    // Torn, or left by a file long gone: the list was not touched.
    if (found.present) RemoveJournal(found);
    return FileErrorCause::kNone;
  }
  std::string current;
  if (const auto cause = ReadAllAt(fd, current, static_cast<std::uint64_t>(st.st_size));
      cause != FileErrorCause::kNone) {
    return cause;
  }
  std::string_view settled;
  const Recovery done = Settle(found.journal, current, settled);
  if (done == Recovery::kKept) {
    const std::string kept = found.name + ".kept";
    std::string keptAs = NameIn(found.dir.Get(), found.name);
    if (::renameat(found.dir.Get(), found.name.c_str(), found.dir.Get(), kept.c_str()) == 0) {
      SyncDir(found.dir.Get());
      keptAs += ".kept";
      found.name.clear();
    }
    if (found.pointerDir.Valid()) ::unlinkat(found.pointerDir.Get(), found.pointerName.c_str(), 0);
    if (recovery) *recovery = {done, keptAs};
    return FileErrorCause::kNone;
  }
  if (done == Recovery::kUndone) {
    if (const auto cause = WriteAllAt(fd, settled, 0); cause != FileErrorCause::kNone) return cause;
  }
  if (settled.size() != current.size()) {
    if (::ftruncate(fd, static_cast<off_t>(settled.size())) != 0) return CauseFromErrno(errno);
  }
  if (::fsync(fd) != 0) return CauseFromErrno(errno);
  RemoveJournal(found);
  if (recovery && done != Recovery::kNone) *recovery = {done, {}};
  return FileErrorCause::kNone;
}

// ---- The list held for a change.

// A list file open for reading and writing, with an exclusive lock held on
// it once its path was seen to name it still.
struct Target {
  Fd fd;
  struct stat st {};
  Place place;
  bool placed = false;
  // The file that holds the list once it was saved.
  struct stat saved {};
};

// Opens the existing list `path` for a change, waiting for any other
// program of ours that reads or writes it, and puts right a rewrite of it
// that was cut short.
FileErrorCause OpenTarget(const std::string& path, Target& target, RecoveryReport* recovery) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct stat st {};
    // Nothing but a regular file is opened to write.
    if (::stat(path.c_str(), &st) == 0) {
      if (const FileErrorCause refusal = RefusalOf(st.st_mode); refusal != FileErrorCause::kNone) {
        return refusal;
      }
      if ((st.st_mode & 0222) == 0) return FileErrorCause::kAccessDenied;
    }
    if (!LinkMayBeFollowed(path)) return FileErrorCause::kAccessDenied;
    FileErrorCause cause = FileErrorCause::kNone;
    target.fd.Reset(OpenRegular(path.c_str(), O_RDWR, target.st, cause));
    if (!target.fd.Valid()) return cause;
    if ((cause = Lock(target.fd.Get(), LOCK_EX)) != FileErrorCause::kNone) return cause;
    if (::fstat(target.fd.Get(), &target.st) != 0) return CauseFromErrno(errno);
    // While this waited, another save may have put a new file in its
    // place, or a link may have been swapped in: then start again.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !SameInode(named, target.st) ||
        !LinkMayBeFollowed(path)) {
      continue;
    }
    target.placed = FindPlace(target.fd.Get(), target.st, target.place);
    if (!target.placed) {
      struct stat now {};
      if (::stat(path.c_str(), &now) != 0 || !SameInode(now, target.st)) continue;
    }
    cause =
        ApplyJournal(target.fd.Get(), target.st, target.placed ? &target.place : nullptr, recovery);
    if (cause != FileErrorCause::kNone) return cause;
    // Putting the list right may have changed its size.
    return ::fstat(target.fd.Get(), &target.st) == 0 ? FileErrorCause::kNone
                                                     : CauseFromErrno(errno);
  }
  return FileErrorCause::kLockViolation;
}

// ---- Temporary files.

// A name no one can guess, the same length for every list.
std::string RandomTempName() {
  unsigned char random[8] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::memcpy(random, &now, std::min(sizeof now, sizeof random));
  }
  static const char kHex[] = "0123456789abcdef";
  std::string name = ".zofrin-";
  for (const unsigned char byte : random) {
    name += kHex[byte >> 4];
    name += kHex[byte & 15];
  }
  return name + ".tmp";
}

bool IsTempName(std::string_view name) {
  return name.size() == 8 + 16 + 4 && name.starts_with(".zofrin-") && name.ends_with(".tmp");
}

// The new contents of a list while they are written: a file with no name
// where the file system allows it, else one under a random name, that no
// one else may open. It holds an exclusive lock, which tells a temporary
// file still in use from one a killed program left behind.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { Discard(); }

  // Makes the file in `dir`; `mode` applies to a file with no name, which
  // no one else can reach anyway.
  FileErrorCause Make(int dir, mode_t mode) {
    m_dir = dir;
    m_fd.Reset(::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (!m_fd.Valid()) {
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
        return CauseFromErrno(errno);
      }
      for (int attempt = 0; attempt < 10 && !m_fd.Valid(); ++attempt) {
        m_name = RandomTempName();
        m_fd.Reset(::openat(dir, m_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0600));
        if (!m_fd.Valid() && errno != EEXIST) {
          m_name.clear();
          return CauseFromErrno(errno);
        }
        // Another save, removing what killed ones left, took it first: it
        // removes the file, and another one is made.
        if (m_fd.Valid() && ::flock(m_fd.Get(), LOCK_EX | LOCK_NB) != 0) m_fd.Reset();
      }
      if (!m_fd.Valid()) {
        m_name.clear();
        return FileErrorCause::kDirectoryFull;
      }
      return FileErrorCause::kNone;
    }
    ::flock(m_fd.Get(), LOCK_EX | LOCK_NB);
    return FileErrorCause::kNone;
  }

  int Get() const { return m_fd.Get(); }
  bool Named() const { return !m_name.empty(); }

  // Gives the file the name `name` in its folder: over the file there when
  // `replace`, else only when there is none (kSharingViolation then).
  FileErrorCause PutInPlace(const std::string& name, bool replace) {
    if (!Named()) {
      const std::string self = "/proc/self/fd/" + std::to_string(m_fd.Get());
      if (!replace) {
        if (::linkat(AT_FDCWD, self.c_str(), m_dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          return FileErrorCause::kNone;
        }
        return errno == EEXIST ? FileErrorCause::kSharingViolation : CauseFromErrno(errno);
      }
      for (int attempt = 0; attempt < 10 && !Named(); ++attempt) {
        const std::string temp = RandomTempName();
        if (::linkat(AT_FDCWD, self.c_str(), m_dir, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          m_name = temp;
        } else if (errno != EEXIST) {
          return CauseFromErrno(errno);
        }
      }
      if (!Named()) return FileErrorCause::kDirectoryFull;
    }
    int moved = replace ? ::renameat(m_dir, m_name.c_str(), m_dir, name.c_str())
                        : ::renameat2(m_dir, m_name.c_str(), m_dir, name.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
      moved = ::linkat(m_dir, m_name.c_str(), m_dir, name.c_str(), 0);
      if (moved == 0) ::unlinkat(m_dir, m_name.c_str(), 0);
    }
    if (moved != 0) {
      return !replace && errno == EEXIST ? FileErrorCause::kSharingViolation
                                         : CauseFromErrno(errno);
    }
    m_name.clear();
    return FileErrorCause::kNone;
  }

  // Closes the file and removes it, unless it was put in place.
  void Discard() {
    if (Named()) ::unlinkat(m_dir, m_name.c_str(), 0);
    m_name.clear();
    m_fd.Reset();
  }

 private:
  Fd m_fd;
  int m_dir = -1;
  std::string m_name;
};

// Removes the temporary files of this user in the folder `dir` that no
// program holds any more: what a save that was killed left behind.
void RemoveStrayTempFiles(int dir) {
  const int copy = ::dup(dir);
  if (copy < 0) return;
  DIR* listing = ::fdopendir(copy);
  if (listing == nullptr) {
    ::close(copy);
    return;
  }
  ::rewinddir(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsTempName(entry->d_name)) continue;
    const Fd file(::openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {
    }, named{};
    // A file just made and not yet locked by its maker is taken all the
    // same: its maker, finding the lock taken, leaves it and makes another.
    if (!file.Valid() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
      continue;
    }
    if (::fstatat(dir, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(st, named)) {
      ::unlinkat(dir, entry->d_name, 0);
    }
  }
  ::closedir(listing);
}

// Copies the extended attributes of `from` onto `to`, the access control
// list among them. False when any of them cannot be.
// The names of the extended attributes of `fd`, each ended by a zero byte;
// false when they cannot be listed.
bool AttributeNames(int fd, std::string& names) {
  names.clear();
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP || errno == ENOSYS;
    if (size == 0) return true;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

bool CopyAttributes(int from, int to) {
  std::string names, extra;
  if (!AttributeNames(from, names) || !AttributeNames(to, extra)) return false;
  // What the new file got by itself (an access control list inherited from
  // the folder's default one) and the old file lacks goes first.
  for (std::size_t at = 0; at < extra.size();) {
    const std::string name = extra.c_str() + at;
    at += name.size() + 1;
    if (name.empty() || names.find(name + '\0') == 0 ||
        names.find('\0' + name + '\0') != std::string::npos) {
      continue;
    }
    if (::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) return false;
  }
  std::string value;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    if (name.empty()) continue;
    ssize_t size = -1;
    for (int attempt = 0; attempt < 10; ++attempt) {
      size = ::fgetxattr(from, name.c_str(), nullptr, 0);
      if (size < 0) break;
      value.resize(static_cast<std::size_t>(size));
      size = ::fgetxattr(from, name.c_str(), value.data(), value.size());
      if (size >= 0 || errno != ERANGE) break;
    }
    if (size < 0) {
      // Gone meanwhile: nothing to carry over.
      if (errno == ENODATA) continue;
      return false;
    }
    if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) {
      return false;
    }
  }
  return true;
}

// The mask the process gives new files.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:"))
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// Writes `bytes` to the temporary file and flushes them to disk.
FileErrorCause FillTemp(const TempFile& temp, std::string_view bytes) {
  FileErrorCause cause = WriteAll(temp.Get(), bytes);
  if (cause == FileErrorCause::kNone && ::fsync(temp.Get()) != 0) cause = CauseFromErrno(errno);
  return cause;
}

// A journal being made for a rewrite: where it lies, and the pointer to it.
struct JournalMade {
  Fd dir;
  ShortName name;
  Fd pointerDir;
  ShortName pointerName;
};

// Makes the file of the journal: beside the list where a file can be made
// there, else in this user's state folder. kAccessDenied when neither can
// be.
FileErrorCause MakeJournalFile(const Target& target, const StateName& key, JournalMade& made,
                               Fd& file) {
  auto make = [&](int dir, const char* name) {
    file.Reset(::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return file.Valid();
  };
  if (target.placed) {
    const JournalName name(target.st);
    if (make(target.place.dir.Get(), name.c_str())) {
      made.dir.Reset(::dup(target.place.dir.Get()));
      made.name = name;
      return made.dir.Valid() ? FileErrorCause::kNone : CauseFromErrno(errno);
    }
    // A file of someone else's by that name, or a folder that lets no file
    // be made: the state folder takes the journal.
    if (errno != EEXIST && errno != EACCES && errno != EPERM && errno != EROFS) {
      return CauseFromErrno(errno);
    }
  }
  if (!key.empty()) {
    for (Fd& dir : StateFolders(true)) {
      if (!dir.Valid()) continue;
      // One left by a rewrite long gone: the list's own journal was dealt
      // with when it was opened.
      ::unlinkat(dir.Get(), key.c_str(), 0);
      if (make(dir.Get(), key.c_str())) {
        made.dir = std::move(dir);
        made.name = key;
        return FileErrorCause::kNone;
      }
    }
  }
  return FileErrorCause::kAccessDenied;
}

// Writes the journal of a rewrite of the list `target` from `old` to
// `bytes`, flushed to disk with its folder, and the pointer to it where the
// list has other names.
FileErrorCause WriteJournal(const Target& target, std::string_view old, std::string_view bytes,
                            JournalMade& made) {
  const int fd = target.fd.Get();
  Journal journal;
  journal.dev = static_cast<std::uint64_t>(target.st.st_dev);
  journal.ino = static_cast<std::uint64_t>(target.st.st_ino);
  journal.birth = BirthOf(fd);
  journal.oldSize = old.size();
  journal.newSize = bytes.size();
  journal.oldCrc = Crc32(old);
  journal.newCrc = Crc32(bytes);
  const std::string head = JournalHead(journal, bytes);
  std::string tail;
  PutNumber(tail, Crc32(old, Crc32(head)), 4);
  const StateName key(fd, target.st);
  Fd file;
  if (const auto cause = MakeJournalFile(target, key, made, file); cause != FileErrorCause::kNone) {
    return cause;
  }
  // Whoever may read and write the list by its group may read the journal
  // too, to put the list right after a crash: it holds nothing the list did
  // not.
  if (::fchown(file.Get(), static_cast<uid_t>(-1), target.st.st_gid) == 0) {
    ::fchmod(file.Get(), 0600 | (target.st.st_mode & 0060));
  }
  FileErrorCause cause = WriteAllAt(file.Get(), head, 0);
  if (cause == FileErrorCause::kNone) {
    cause = WriteAllAt(file.Get(), old, static_cast<off_t>(head.size()));
  }
  if (cause == FileErrorCause::kNone) {
    cause = WriteAllAt(file.Get(), tail, static_cast<off_t>(head.size() + old.size()));
  }
  if (cause == FileErrorCause::kNone && ::fsync(file.Get()) != 0) cause = CauseFromErrno(errno);
  // The journal's name must be on disk before the list changes.
  if (cause == FileErrorCause::kNone) cause = SyncDir(made.dir.Get());
  if (cause != FileErrorCause::kNone) return cause;
  // Another name of the list, maybe in another folder, finds the journal
  // through a pointer in the state folder; without one, it is found beside
  // this name only.
  if (target.st.st_nlink > 1 && !key.empty() && std::strcmp(made.name.c_str(), key.c_str()) != 0) {
    const std::string where = NameIn(made.dir.Get(), made.name.c_str());
    for (Fd& dir : StateFolders(true)) {
      if (!dir.Valid()) continue;
      ::unlinkat(dir.Get(), key.c_str(), 0);
      if (where.front() == '/' && ::symlinkat(where.c_str(), dir.Get(), key.c_str()) == 0) {
        if (SyncDir(dir.Get()) == FileErrorCause::kNone) {
          made.pointerDir = std::move(dir);
          made.pointerName = key;
        } else {
          ::unlinkat(dir.Get(), key.c_str(), 0);
        }
        break;
      }
    }
  }
  return FileErrorCause::kNone;
}

// Rewrites the list where it is. Its old bytes go to a journal first, so
// that a kill or a power cut at any moment leaves the old list or the new
// one; on a failure they are put back at once. Where no journal can be
// made at all, the list is not touched and the save fails.
FileErrorCause RewriteInPlace(Target& target, std::string_view bytes) {
  const int fd = target.fd.Get();
  std::string old;
  if (const auto cause = ReadAllAt(fd, old, static_cast<std::uint64_t>(target.st.st_size));
      cause != FileErrorCause::kNone) {
    return cause;
  }
  if (old == bytes)
    return ::fstat(fd, &target.saved) == 0 ? FileErrorCause::kNone : CauseFromErrno(errno);
  JournalMade made;
  FileErrorCause journaled = FileErrorCause::kNone;
  try {
    journaled = WriteJournal(target, old, bytes, made);
  } catch (...) {
    // Out of memory once the journal was made: the list is still whole.
    RemoveJournal(made);
    throw;
  }
  if (journaled != FileErrorCause::kNone) {
    RemoveJournal(made);
    return journaled;
  }
  auto finish = [&](FileErrorCause cause) {
    RemoveJournal(made);
    return cause;
  };
  // Blocks for a longer file are claimed before a byte changes, so that a
  // full disk is found out while the file is still whole.
  // The file keeps its size until it is written, so a kill here leaves it
  // whole.
  if (bytes.size() > old.size() &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS && errno != EINTR) {
    const FileErrorCause cause = CauseFromErrno(errno);
    if (::ftruncate(fd, static_cast<off_t>(old.size())) == 0) ::fsync(fd);
    return finish(cause);
  }
  FileErrorCause cause = FileErrorCause::kNone;
  if (::lseek(fd, 0, SEEK_SET) != 0) cause = CauseFromErrno(errno);
  if (cause == FileErrorCause::kNone) cause = WriteAll(fd, bytes);
  if (cause == FileErrorCause::kNone && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
    cause = CauseFromErrno(errno);
  }
  if (cause == FileErrorCause::kNone && ::fsync(fd) != 0) cause = CauseFromErrno(errno);
  if (cause != FileErrorCause::kNone) {
    // Best effort: when even this fails, the journal stays for the next
    // opening to put the list right.
    if (WriteAllAt(fd, old, 0) != FileErrorCause::kNone ||
        ::ftruncate(fd, static_cast<off_t>(old.size())) != 0 || ::fsync(fd) != 0) {
      return cause;
    }
  }
  if (cause == FileErrorCause::kNone) ::fstat(fd, &target.saved);
  return finish(cause);
}

// Replaces the list by a new file with its bytes, made whole on disk first
// and given the old file's owner, group, permissions and extended
// attributes. Sets `inPlace` instead when the new file could not be made
// the same as the old one, or not made at all in a folder that lets the
// list be written.
FileErrorCause ReplaceFile(Target& target, std::string_view bytes, bool& inPlace) {
  const int dir = target.place.dir.Get();
  RemoveStrayTempFiles(dir);
  TempFile temp;
  if (const auto cause = temp.Make(dir, 0600); cause != FileErrorCause::kNone) {
    inPlace = cause == FileErrorCause::kAccessDenied;
    return cause;
  }
  if (::fchown(temp.Get(), target.st.st_uid, target.st.st_gid) != 0 ||
      ::fchmod(temp.Get(), target.st.st_mode & 07777) != 0 ||
      !CopyAttributes(target.fd.Get(), temp.Get())) {
    inPlace = true;
    return FileErrorCause::kNone;
  }
  FileErrorCause cause = FillTemp(temp, bytes);
  if (cause == FileErrorCause::kNone && ::fstat(temp.Get(), &target.saved) != 0) {
    cause = CauseFromErrno(errno);
  }
  if (cause == FileErrorCause::kNone) cause = temp.PutInPlace(target.place.name, true);
  if (cause != FileErrorCause::kNone) return cause;
  // Until the folder is synced, a power cut may bring the old list back.
  return SyncFolder(target.place);
}

// Saves over the list held by `target`.
FileErrorCause SaveOver(Target& target, std::string_view bytes) {
  // Replacing the file would cut its other names off it.
  bool inPlace = !target.placed || target.st.st_nlink > 1;
  if (!inPlace) {
    const FileErrorCause cause = ReplaceFile(target, bytes, inPlace);
    if (!inPlace) return cause;
  }
  return RewriteInPlace(target, bytes);
}

// Saves `bytes` as the new file `path`. kSharingViolation when a file of
// that name appeared meanwhile.
FileErrorCause SaveNew(const std::string& path, std::string_view bytes, struct stat& saved) {
  const auto slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name.size() > NAME_MAX) return FileErrorCause::kBadPath;
  Place place;
  place.name = name;
  place.dir.Reset(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!place.dir.Valid()) return CauseFromErrno(errno);
  RemoveStrayTempFiles(place.dir.Get());
  TempFile temp;
  if (const auto cause = temp.Make(place.dir.Get(), 0666); cause != FileErrorCause::kNone) {
    return cause;
  }
  if (temp.Named() && ::fchmod(temp.Get(), 0666 & ~CurrentUmask()) != 0) {
    return CauseFromErrno(errno);
  }
  FileErrorCause cause = FillTemp(temp, bytes);
  if (cause == FileErrorCause::kNone && ::fstat(temp.Get(), &saved) != 0) {
    cause = CauseFromErrno(errno);
  }
  if (cause == FileErrorCause::kNone) cause = temp.PutInPlace(name, false);
  if (cause != FileErrorCause::kNone) return cause;
  return SyncFolder(place);
}

// Removes the file `target` holds, which this save made.
void RemoveMade(const Target& target) {
  struct stat now {};
  if (target.placed &&
      ::fstatat(target.place.dir.Get(), target.place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) ==
          0 &&
      SameInode(now, target.st) && now.st_size == 0) {
    ::unlinkat(target.place.dir.Get(), target.place.name.c_str(), 0);
  }
}

// Makes an empty list at `path`, which names none: through the link when
// `path` is a link to a file not yet there (as the kernel allows that).
// kSharingViolation when a file of that name appeared meanwhile.
FileErrorCause MakeEmpty(const std::string& path) {
  struct stat link {};
  const bool isLink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  if (isLink && !LinkMayBeFollowed(path)) return FileErrorCause::kAccessDenied;
  // Through a link O_EXCL would refuse, so the link is followed without it.
  const int fd =
      ::open(path.c_str(),
             O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC | (isLink ? 0 : O_EXCL | O_NOFOLLOW), 0666);
  if (fd < 0) return errno == EEXIST ? FileErrorCause::kSharingViolation : CauseFromErrno(errno);
  ::close(fd);
  return FileErrorCause::kNone;
}

}  // namespace

struct FileUpdate::State {
  Target target;
  bool made = false;  // the file was made for this change
  bool saved = false;
};

FileUpdate::FileUpdate() = default;
FileUpdate::FileUpdate(FileUpdate&&) noexcept = default;
FileUpdate& FileUpdate::operator=(FileUpdate&&) noexcept = default;

FileUpdate::~FileUpdate() {
  // A list made only to be held, and never saved, goes again.
  if (m_state && m_state->made && !m_state->saved) RemoveMade(m_state->target);
}

FileErrorCause FileUpdate::Open(const std::string& path, bool makeMissing, std::string* bytes,
                                RecoveryReport* recovery) {
  if (path.empty() || path.find('\0') != std::string::npos) return FileErrorCause::kBadPath;
  m_state = std::make_unique<State>();
  for (int attempt = 0; attempt < 10; ++attempt) {
    const FileErrorCause cause = OpenTarget(path, m_state->target, recovery);
    if (cause != FileErrorCause::kFileNotFound || !makeMissing) {
      if (cause == FileErrorCause::kNone && bytes) {
        return ReadAllAt(m_state->target.fd.Get(), *bytes,
                         static_cast<std::uint64_t>(m_state->target.st.st_size));
      }
      if (cause != FileErrorCause::kNone) m_state.reset();
      return cause;
    }
    // An empty file is an empty list: made now, it is held like any other.
    const FileErrorCause made = MakeEmpty(path);
    if (made == FileErrorCause::kNone) {
      m_state->made = true;
    } else if (made != FileErrorCause::kSharingViolation) {
      m_state.reset();
      return made;
    }
  }
  m_state.reset();
  return FileErrorCause::kLockViolation;
}

FileIdentity FileUpdate::Identity() const {
  return m_state ? IdentityOf(m_state->target.st) : FileIdentity{};
}

FileErrorCause FileUpdate::Save(std::string_view bytes) {
  if (!m_state) return FileErrorCause::kInvalidFile;
  const FileErrorCause cause = SaveOver(m_state->target, bytes);
  if (cause == FileErrorCause::kNone) m_state->saved = true;
  return cause;
}

FileErrorCause SaveFileBytes(const std::string& path, std::string_view bytes,
                             const FileIdentity* expected, FileIdentity* saved) {
  if (path.empty() || path.find('\0') != std::string::npos) return FileErrorCause::kBadPath;
  bool made = false;
  struct stat after {};
  for (int attempt = 0; attempt < 10; ++attempt) {
    Target target;
    FileErrorCause cause = OpenTarget(path, target, nullptr);
    if (cause == FileErrorCause::kFileNotFound) {
      struct stat link {};
      if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // A link to a list not yet made: the list is made where it points.
        cause = MakeEmpty(path);
        if (cause != FileErrorCause::kNone && cause != FileErrorCause::kSharingViolation) {
          return cause;
        }
        made = made || cause == FileErrorCause::kNone;
        continue;
      }
      cause = SaveNew(path, bytes, after);
      // A file of that name appeared meanwhile: save over it.
      if (cause == FileErrorCause::kSharingViolation) continue;
      if (cause == FileErrorCause::kNone && saved) *saved = IdentityOf(after);
      return cause;
    }
    if (cause != FileErrorCause::kNone) return cause;
    // Compared only now that no other program of ours can change it.
    if (expected && !made && IdentityOf(target.st) != *expected) {
      if (saved) *saved = IdentityOf(target.st);
      return FileErrorCause::kChanged;
    }
    cause = SaveOver(target, bytes);
    if (cause != FileErrorCause::kNone && made) RemoveMade(target);
    if (cause == FileErrorCause::kNone && saved) *saved = IdentityOf(target.saved);
    return cause;
  }
  return FileErrorCause::kLockViolation;
}

namespace {

// Reads the list `fd` (of `st`), locked shared, into `out`, taking a
// journal of it into account when the list cannot be put right on disk.
FileErrorCause ReadSettled(int fd, const struct stat& st, const Place* place, std::string& out,
                           RecoveryReport* recovery) {
  FoundJournal found;
  const bool journaled = FindJournal(fd, st, place, found) && found.whole;
  if (const auto cause = ReadAllAt(fd, out, static_cast<std::uint64_t>(st.st_size));
      cause != FileErrorCause::kNone) {
    return cause;
  }
  if (!journaled) return FileErrorCause::kNone;
  std::string_view settled;
  const Recovery done = Settle(found.journal, out, settled);
  // A list the journal does not describe is read as it is.
  if (done == Recovery::kNone || done == Recovery::kKept) return FileErrorCause::kNone;
  out = std::string(settled);
  if (recovery) recovery->what = done;
  return FileErrorCause::kNone;
}

// Whether a journal of the list `fd` (of `st`) may be there.
bool JournalMayBeThere(int fd, const struct stat& st, const Place* place) {
  struct stat js {};
  if (place && place->dir.Valid() &&
      ::fstatat(place->dir.Get(), JournalName(st).c_str(), &js, AT_SYMLINK_NOFOLLOW) == 0) {
    return true;
  }
  const StateName key(fd, st);
  if (key.empty()) return false;
  for (const Fd& dir : StateFolders(false)) {
    if (dir.Valid() && ::fstatat(dir.Get(), key.c_str(), &js, AT_SYMLINK_NOFOLLOW) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

FileErrorCause ReadWholeFile(const std::string& path, std::string& out, bool* opened,
                             RecoveryReport* recovery, FileIdentity* identity) {
  if (opened) *opened = false;
  if (recovery) *recovery = {};
  if (identity) *identity = {};
  out.clear();
  if (path.empty() || path.find('\0') != std::string::npos) return FileErrorCause::kBadPath;
  bool settledOnDisk = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct stat st {};
    FileErrorCause cause = FileErrorCause::kNone;
    Fd fd(OpenRegular(path.c_str(), O_RDONLY, st, cause));
    if (!fd.Valid()) return cause;
    // A file whose lock never comes is one that could not be opened: the
    // reader's contents stay as they were.
    if ((cause = Lock(fd.Get(), LOCK_SH)) != FileErrorCause::kNone) return cause;
    // The size once the lock is held: a rewrite that ended meanwhile may
    // have changed it, or a save may have put a new file in its place.
    struct stat named {};
    if (::fstat(fd.Get(), &st) != 0) return CauseFromErrno(errno);
    if (::stat(path.c_str(), &named) == 0 && !SameInode(named, st)) continue;
    Place place;
    const Place* placed = FindPlace(fd.Get(), st, place) ? &place : nullptr;
    if (!settledOnDisk && JournalMayBeThere(fd.Get(), st, placed)) {
      // A rewrite of this list was cut short: it is put right on disk
      // first, where this user may write the list.
      // The shared lock goes first, or the exclusive one would never come.
      settledOnDisk = true;
      fd.Reset();
      Target target;
      RecoveryReport done;
      if (OpenTarget(path, target, &done) == FileErrorCause::kNone && recovery &&
          done.what != Recovery::kNone) {
        *recovery = done;
      }
      continue;
    }
    if (opened) *opened = true;
    if (identity) *identity = IdentityOf(st);
    return ReadSettled(fd.Get(), st, placed, out, recovery);
  }
  return FileErrorCause::kLockViolation;
}

void SetWriteLimitForTesting(std::int64_t bytes) { g_writeLimit.store(bytes); }

}  // namespace zofrin
