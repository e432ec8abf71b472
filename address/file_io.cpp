#include "address/file_io.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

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

FileErrorCause ReadWholeFile(const std::string& path, std::string& out, bool* opened) {
  if (opened) *opened = false;
  out.clear();
  InputFile file;
  if (const auto cause = file.Open(path); cause != FileErrorCause::kNone) return cause;
  // A file whose lock never comes is one that could not be opened: the
  // reader's contents stay as they were.
  if (const auto cause = file.LockShared(); cause != FileErrorCause::kNone) return cause;
  if (opened) *opened = true;
  // Nothing beyond the size is read, so a file that grows meanwhile takes
  // no more memory than that.
  out.resize(file.Size());
  FileErrorCause cause = FileErrorCause::kNone;
  const std::size_t used = file.Read(out.data(), out.size(), cause);
  if (cause != FileErrorCause::kNone) {
    out.clear();
    return cause;
  }
  out.resize(used);
  return FileErrorCause::kNone;
}

namespace {

// Writes all of `bytes` at `offset`, ignoring the test limit: used to put
// old bytes back where they stood, in blocks the file already has.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::pwrite(fd, p, std::min<std::size_t>(left, 1 << 30), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    offset += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// The file a path names once every symbolic link on its last part is
// followed, also one that names no file yet, so that saving through a link
// writes the file it names and keeps the link.
std::string FollowLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) break;
    target.resize(static_cast<std::size_t>(n));
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  return path;
}

// Rewrites the open file `fd` (of `oldSize` bytes) with `bytes`. The old
// bytes are kept first; on any failure they are put back and the file cut
// to its old length, so the file ends as it was.
FileErrorCause RewriteInPlace(int fd, std::uint64_t oldSize, std::string_view bytes) {
  std::string old(oldSize, '\0');
  {
    std::size_t got = 0;
    while (got < old.size()) {
      const ssize_t n = ::pread(fd, old.data() + got, old.size() - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return CauseFromErrno(errno);
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    old.resize(got);
  }
  // Blocks for a longer file are claimed before a byte changes, so that a
  // full disk is found out while the file is still whole.
  if (bytes.size() > old.size() && ::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size())) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS && errno != EINTR) {
    const FileErrorCause cause = CauseFromErrno(errno);
    if (::ftruncate(fd, static_cast<off_t>(old.size())) != 0) {
    }
    return cause;
  }
  FileErrorCause cause = FileErrorCause::kNone;
  if (::lseek(fd, 0, SEEK_SET) != 0) cause = CauseFromErrno(errno);
  if (cause == FileErrorCause::kNone) cause = WriteAll(fd, bytes);
  if (cause == FileErrorCause::kNone && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
    cause = CauseFromErrno(errno);
  }
  if (cause == FileErrorCause::kNone && ::fsync(fd) != 0) cause = CauseFromErrno(errno);
  if (cause != FileErrorCause::kNone) {
    // Best effort: there is nothing more to do when even this fails.
    if (WriteAllAt(fd, old, 0) && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0) {
      ::fsync(fd);
    }
  }
  return cause;
}

// Rewrites the regular file `path` where it is, holding an exclusive lock
// on it throughout.
FileErrorCause RewriteFile(const std::string& path, std::string_view bytes) {
  struct stat st {};
  FileErrorCause cause = FileErrorCause::kNone;
  const int target = OpenRegular(path.c_str(), O_RDWR, st, cause);
  if (target < 0) return cause;
  try {
    cause = Lock(target, LOCK_EX);
    // The size once the lock is held: another rewrite may have just ended.
    if (cause == FileErrorCause::kNone && ::fstat(target, &st) != 0) cause = CauseFromErrno(errno);
    if (cause == FileErrorCause::kNone) {
      cause = RewriteInPlace(target, static_cast<std::uint64_t>(st.st_size), bytes);
    }
  } catch (...) {
    ::close(target);
    throw;
  }
  // Closing lets the lock go.
  if (::close(target) != 0 && cause == FileErrorCause::kNone) cause = CauseFromErrno(errno);
  return cause;
}

}  // namespace

FileErrorCause SaveFileBytes(const std::string& requested, std::string_view bytes) {
  if (requested.empty() || requested.find('\0') != std::string::npos) {
    return FileErrorCause::kBadPath;
  }
  const std::string path = FollowLinks(requested);
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists) {
    if (const FileErrorCause refusal = RefusalOf(st.st_mode); refusal != FileErrorCause::kNone) {
      return refusal;
    }
    if ((st.st_mode & 0222) == 0) return FileErrorCause::kAccessDenied;
    // The rename needs only the folder's permission: ask for the file's own.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return CauseFromErrno(errno);
  } else if (errno != ENOENT) {
    return CauseFromErrno(errno);
  }

  // Replacing the file would cut its other names off it.
  bool inPlace = exists && st.st_nlink > 1;
  std::string temp;
  int fd = -1;
  for (unsigned attempt = 0; !inPlace && attempt < 100 && fd < 0; ++attempt) {
    temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno == EEXIST) continue;
    // A folder that lets no new file be made: the file, which may be
    // written, is rewritten where it is.
    if (exists && (errno == EACCES || errno == EPERM)) {
      inPlace = true;
      break;
    }
    return CauseFromErrno(errno);
  }
  if (!inPlace && fd < 0) return FileErrorCause::kDirectoryFull;

  if (!inPlace && exists) {
    // The new file must end with the old one's owner, group and
    // permissions; when it cannot, the old file is rewritten instead.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 || ::fchmod(fd, st.st_mode & 07777) != 0) {
      ::close(fd);
      ::unlink(temp.c_str());
      fd = -1;
      inPlace = true;
    }
  }

  if (inPlace) return RewriteFile(path, bytes);

  FileErrorCause cause = WriteAll(fd, bytes);
  if (cause == FileErrorCause::kNone && ::fsync(fd) != 0) cause = CauseFromErrno(errno);
  if (::close(fd) != 0 && cause == FileErrorCause::kNone) cause = CauseFromErrno(errno);
  if (cause == FileErrorCause::kNone && ::rename(temp.c_str(), path.c_str()) != 0) {
    cause = CauseFromErrno(errno);
  }
  if (cause != FileErrorCause::kNone) {
    ::unlink(temp.c_str());
    return cause;
  }
  // Make the rename itself durable.
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return FileErrorCause::kNone;
}

void SetWriteLimitForTesting(std::int64_t bytes) { g_writeLimit.store(bytes); }

}  // namespace zofrin
