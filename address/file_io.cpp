#include "address/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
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
// Before a list is rewritten where it is, its old bytes go to a journal in
// its folder, flushed to disk with the folder, and the journal is removed
// once the new bytes are flushed. Whoever opens the list next and finds the
// journal puts the list right first: a list that holds the new bytes whole
// is kept, anything else gets the old bytes back. The journal ends with a
// checksum of all it holds, so a journal torn by a power cut is known as
// such; it was still being written, so the list was not yet touched.
//
// Layout, numbers little-endian in 64 bits: "ZOFRJNL1", the list's device,
// inode and birth time, the old size, the new size, the CRC-32 of the old
// bytes and of the new ones (one number), the old bytes, then the CRC-32
// of everything before it in 32 bits.

constexpr std::string_view kJournalMagic = "ZOFRJNL1";
constexpr std::size_t kJournalHead = 8 + 6 * 8;

// The journal's name, made without allocating: once a list has been
// rewritten, removing its journal must not fail for want of memory.
class JournalName {
 public:
  explicit JournalName(const struct stat& st) {
    std::snprintf(m_text, sizeof m_text, ".zofrin-journal-%ju",
                  static_cast<std::uintmax_t>(st.st_ino));
  }
  const char* c_str() const { return m_text; }

 private:
  char m_text[48];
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
  std::string_view old;
};

std::string JournalHead(const Journal& journal) {
  std::string head(kJournalMagic);
  PutNumber(head, journal.dev);
  PutNumber(head, journal.ino);
  PutNumber(head, journal.birth);
  PutNumber(head, journal.oldSize);
  PutNumber(head, journal.newSize);
  PutNumber(head, journal.oldCrc | (std::uint64_t{journal.newCrc} << 32));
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
  if (journal.oldSize != bytes.size() - kJournalHead - 4) return false;
  const std::string_view covered = bytes.substr(0, bytes.size() - 4);
  if (Crc32(covered) != GetNumber(bytes.data() + covered.size(), 4)) return false;
  journal.old = bytes.substr(kJournalHead, journal.oldSize);
  return journal.oldCrc == Crc32(journal.old);
}

// The journal beside the list `fd` (of `st`), if one is there. `present`
// tells whether a file of ours by its name is there at all; the answer
// whether it is whole and belongs to this very list.
bool LoadJournal(int fd, const struct stat& st, const Place& place, std::string& bytes,
                 Journal& journal, bool& present) {
  present = false;
  if (!place.dir.Valid()) return false;
  const Fd file(::openat(place.dir.Get(), JournalName(st).c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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
  if (ReadAllAt(file.Get(), bytes, static_cast<std::uint64_t>(js.st_size)) !=
      FileErrorCause::kNone) {
    // Unreadable now is not torn: it stays for a later opening.
    return false;
  }
  present = true;
  if (!ParseJournal(bytes, journal)) return false;
  // The journal lies in the list's own folder, so the inode and its birth
  // tell the list; the device number is not asked, since it may change from
  // one boot to the next, and a power cut means a new boot.
  return journal.ino == static_cast<std::uint64_t>(st.st_ino) && journal.birth == BirthOf(fd);
}

void RemoveJournal(const struct stat& st, const Place& place) {
  if (::unlinkat(place.dir.Get(), JournalName(st).c_str(), 0) == 0) SyncFolder(place);
}

// What a list holds once a journal is taken into account: `current` (its
// bytes as they are) itself when they are the old or the new bytes whole,
// the new bytes when only a length was left to cut, else the old bytes.
Recovery Settle(const Journal& journal, std::string_view current, std::string_view& settled) {
  settled = current;
  if (current.size() == journal.oldSize && Crc32(current) == journal.oldCrc) {
    return Recovery::kNone;
  }
  if (current.size() >= journal.newSize &&
      Crc32(current.substr(0, journal.newSize)) == journal.newCrc) {
    settled = current.substr(0, journal.newSize);
    return Recovery::kFinished;
  }
  settled = journal.old;
  return Recovery::kUndone;
}

// Puts right the list `fd`, open for writing and locked exclusively, when a
// rewrite of it was cut short, and removes the journal.
FileErrorCause ApplyJournal(int fd, const struct stat& st, const Place& place, Recovery* recovery) {
  std::string bytes;
  Journal journal;
  bool present = false;
  if (!LoadJournal(fd, st, place, bytes, journal, present)) {
    // Torn, or left by a file long gone: the list was not touched.
    if (present) RemoveJournal(st, place);
    return FileErrorCause::kNone;
  }
  std::string current;
  if (const auto cause = ReadAllAt(fd, current, static_cast<std::uint64_t>(st.st_size));
      cause != FileErrorCause::kNone) {
    return cause;
  }
  std::string_view settled;
  const Recovery done = Settle(journal, current, settled);
  if (done == Recovery::kUndone) {
    if (const auto cause = WriteAllAt(fd, settled, 0); cause != FileErrorCause::kNone) return cause;
  }
  if (done != Recovery::kNone) {
    if (::ftruncate(fd, static_cast<off_t>(settled.size())) != 0) return CauseFromErrno(errno);
  }
  if (::fsync(fd) != 0) return CauseFromErrno(errno);
  RemoveJournal(st, place);
  if (recovery && done != Recovery::kNone) *recovery = done;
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
};

// Opens the existing list `path` for a change, waiting for any other
// program of ours that reads or writes it, and puts right a rewrite of it
// that was cut short.
FileErrorCause OpenTarget(const std::string& path, Target& target, Recovery* recovery) {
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
      return FileErrorCause::kNone;
    }
    cause = ApplyJournal(target.fd.Get(), target.st, target.place, recovery);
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
      }
      if (!m_fd.Valid()) {
        m_name.clear();
        return FileErrorCause::kDirectoryFull;
      }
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
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsTempName(entry->d_name)) continue;
    const Fd file(::openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {
    }, named{};
    // A file just made is not yet locked: only one a while old is taken.
    if (!file.Valid() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || st.st_ctime > now - 60 ||
        ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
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
bool CopyAttributes(int from, int to) {
  std::string names;
  for (;;) {
    const ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0) return errno == ENOTSUP || errno == ENOSYS;
    if (size == 0) return true;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;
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

// Rewrites the list where it is. Its old bytes go to a journal first, so
// that a kill or a power cut at any moment leaves the old list or the new
// one; on a failure they are put back at once. Where no journal can be
// made (a folder that lets no new file be made), the old bytes are kept in
// memory only.
FileErrorCause RewriteInPlace(Target& target, std::string_view bytes) {
  const int fd = target.fd.Get();
  std::string old;
  if (const auto cause = ReadAllAt(fd, old, static_cast<std::uint64_t>(target.st.st_size));
      cause != FileErrorCause::kNone) {
    return cause;
  }
  if (old == bytes) return FileErrorCause::kNone;
  bool journaled = false;
  if (target.placed) {
    Journal journal;
    journal.dev = static_cast<std::uint64_t>(target.st.st_dev);
    journal.ino = static_cast<std::uint64_t>(target.st.st_ino);
    journal.birth = BirthOf(fd);
    journal.oldSize = old.size();
    journal.newSize = bytes.size();
    journal.oldCrc = Crc32(old);
    journal.newCrc = Crc32(bytes);
    const std::string head = JournalHead(journal);
    std::string tail;
    PutNumber(tail, Crc32(old, Crc32(head)), 4);
    const JournalName name(target.st);
    const Fd file(::openat(target.place.dir.Get(), name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.Valid()) {
      // Whoever may read and write the list by its group may read the
      // journal too, to put the list right after a crash: it holds nothing
      // the list did not.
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
      if (cause != FileErrorCause::kNone) {
        RemoveJournal(target.st, target.place);
        return cause;
      }
      // The journal's name must be on disk before the list changes.
      if (const auto synced = SyncFolder(target.place); synced != FileErrorCause::kNone) {
        RemoveJournal(target.st, target.place);
        return synced;
      }
      journaled = true;
    } else if (errno != EEXIST && errno != EACCES && errno != EPERM && errno != EROFS) {
      return CauseFromErrno(errno);
    }
    // Else a file of someone else's has the journal's name, or the folder
    // lets no file be made: the old bytes are kept in memory only.
  }
  auto finish = [&](FileErrorCause cause) {
    if (journaled) RemoveJournal(target.st, target.place);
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
FileErrorCause SaveNew(const std::string& path, std::string_view bytes) {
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
                                Recovery* recovery) {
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

FileErrorCause FileUpdate::Save(std::string_view bytes) {
  if (!m_state) return FileErrorCause::kInvalidFile;
  const FileErrorCause cause = SaveOver(m_state->target, bytes);
  if (cause == FileErrorCause::kNone) m_state->saved = true;
  return cause;
}

FileErrorCause SaveFileBytes(const std::string& path, std::string_view bytes) {
  if (path.empty() || path.find('\0') != std::string::npos) return FileErrorCause::kBadPath;
  bool made = false;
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
      cause = SaveNew(path, bytes);
      // A file of that name appeared meanwhile: save over it.
      if (cause == FileErrorCause::kSharingViolation) continue;
      return cause;
    }
    if (cause != FileErrorCause::kNone) return cause;
    cause = SaveOver(target, bytes);
    if (cause != FileErrorCause::kNone && made) RemoveMade(target);
    return cause;
  }
  return FileErrorCause::kLockViolation;
}

namespace {

// Reads the list `fd` (of `st`), locked shared, into `out`, taking a
// journal beside it into account when the list cannot be put right on disk.
FileErrorCause ReadSettled(int fd, const struct stat& st, const Place& place, std::string& out,
                           Recovery* recovery) {
  std::string journalBytes;
  Journal journal;
  bool present = false;
  const bool journaled = LoadJournal(fd, st, place, journalBytes, journal, present);
  if (const auto cause = ReadAllAt(fd, out, static_cast<std::uint64_t>(st.st_size));
      cause != FileErrorCause::kNone) {
    return cause;
  }
  if (!journaled) return FileErrorCause::kNone;
  std::string_view settled;
  const Recovery done = Settle(journal, out, settled);
  if (done == Recovery::kNone) return FileErrorCause::kNone;
  out = std::string(settled);
  if (recovery) *recovery = done;
  return FileErrorCause::kNone;
}

}  // namespace

FileErrorCause ReadWholeFile(const std::string& path, std::string& out, bool* opened,
                             Recovery* recovery) {
  if (opened) *opened = false;
  if (recovery) *recovery = Recovery::kNone;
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
    const bool placed = FindPlace(fd.Get(), st, place);
    struct stat journal {};
    if (placed && !settledOnDisk &&
        ::fstatat(place.dir.Get(), JournalName(st).c_str(), &journal, AT_SYMLINK_NOFOLLOW) == 0) {
      // A rewrite of this list was cut short: it is put right on disk
      // first, where this user may write the list.
      // The shared lock goes first, or the exclusive one would never come.
      settledOnDisk = true;
      fd.Reset();
      Target target;
      Recovery done = Recovery::kNone;
      if (OpenTarget(path, target, &done) == FileErrorCause::kNone && recovery &&
          done != Recovery::kNone) {
        *recovery = done;
      }
      continue;
    }
    if (opened) *opened = true;
    return ReadSettled(fd.Get(), st, place, out, recovery);
  }
  return FileErrorCause::kLockViolation;
}

void SetWriteLimitForTesting(std::int64_t bytes) { g_writeLimit.store(bytes); }

}  // namespace zofrin
