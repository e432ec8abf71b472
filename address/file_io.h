// Reading and writing whole files, with failures reported as causes. This is
// the core's only use of the operating system's file calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "address/file_error.h"

namespace zofrin {

// A file open for reading, closed when the object goes.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  ~InputFile();

  // Opens `path` for reading. Only a regular file is read: the file is
  // opened without waiting (a FIFO without a writer would block the open
  // itself) and looked at before a byte is read, and a folder is refused
  // with kAccessDenied, a FIFO, a device or a socket with kInvalidFile.
  FileErrorCause Open(const std::string& path);
  // Standard input, not closed by this object; it may be a pipe or a
  // device. A folder there is refused with kAccessDenied.
  FileErrorCause OpenStandardInput();

  // Waits, for a few seconds at most, until no other program of ours is
  // rewriting the file, and keeps others from starting to until the file is
  // closed. kLockViolation when the wait runs out. The size is taken again
  // once the lock is held: a rewrite that ended meanwhile may have changed
  // it.
  FileErrorCause LockShared();

  // Reads up to `size` bytes, fewer only at the end of the file; a file
  // opened by name is read no further than its size when it was opened, so
  // one that grows meanwhile never takes more memory than that allowed.
  // Sets `cause` on a failure; the bytes read before it are counted in the
  // result.
  std::size_t Read(char* buffer, std::size_t size, FileErrorCause& cause);

  bool IsOpen() const { return m_fd >= 0; }
  // The size of the file when it was opened (or locked), or 0 for standard
  // input.
  std::uint64_t Size() const { return m_size; }

 private:
  int m_fd = -1;
  bool m_owned = false;
  std::uint64_t m_size = 0;
  // What may still be read, for a file opened by name.
  std::uint64_t m_left = UINT64_MAX;
};

// What opening a list did about a rewrite of it that was cut short (by a
// kill or a power cut) and left its journal behind.
enum class Recovery {
  kNone,
  kFinished,  // the new contents were whole: the rewrite was completed
  kUndone,    // the list got its old contents back
  // The list holds neither contents nor a mix of them: it was changed since
  // by a program that missed the journal. It was left as it is, and the
  // journal set aside.
  kKept,
};

struct RecoveryReport {
  Recovery what = Recovery::kNone;
  std::string keptAs;  // where the journal was set aside, for kKept
};

// What a file looks like on disk: which file it is, its size and the time
// its contents last changed (in nanoseconds). Two equal identities mean,
// as far as anyone can tell, the same contents.
struct FileIdentity {
  std::uint64_t dev = 0, ino = 0, size = 0;
  std::int64_t changed = 0;
  bool Known() const { return ino != 0; }
  bool operator==(const FileIdentity&) const = default;
};

// Reads the whole list file into `out` (replacing it), holding a shared lock
// on it meanwhile, so that a save by another program of ours is never seen
// half done. A rewrite in place that was cut short is put right first (on
// disk where this user may write the list, else in what is read), and
// `recovery` tells how. `opened` tells whether the failure, if any, came
// after the file was open; `identity` receives that of the file read.
FileErrorCause ReadWholeFile(const std::string& path, std::string& out, bool* opened = nullptr,
                             RecoveryReport* recovery = nullptr, FileIdentity* identity = nullptr);

// A list file held for a change: from its reading to its new contents being
// in place, no other program of ours reads or saves it. The lock is on the
// file itself; a save that puts a new file in its place meanwhile is seen
// when the lock comes, and the new file is taken instead.
class FileUpdate {
 public:
  FileUpdate();
  FileUpdate(const FileUpdate&) = delete;
  FileUpdate& operator=(const FileUpdate&) = delete;
  FileUpdate(FileUpdate&&) noexcept;
  FileUpdate& operator=(FileUpdate&&) noexcept;
  // A list made by Open and never saved is removed again.
  ~FileUpdate();

  // Opens the list `path` for writing, waits for the lock and reads its
  // bytes into `bytes` (when given). With `makeMissing`, a list that is not
  // there is made empty and held like any other.
  FileErrorCause Open(const std::string& path, bool makeMissing, std::string* bytes,
                      RecoveryReport* recovery = nullptr);
  // The file held, as it was opened.
  FileIdentity Identity() const;
  // Saves `bytes` over the list, as SaveFileBytes does, still holding the
  // lock.
  FileErrorCause Save(std::string_view bytes);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// Saves `bytes` as the file `path` so that the old file stays whole on every
// failure, and a kill or a power cut at any moment leaves the old file or
// the new one. The file is opened through `path` itself, so the kernel
// follows the links on the way and applies its rules for links in shared
// folders (kept here as well: a link another user planted in a sticky folder
// is refused); the folder is found from the opened file. Normally the bytes
// go to a new file in that folder that no one else can open, which is
// flushed to disk, given the old file's owner, group, permissions and
// extended attributes (its access control list among them) and renamed
// over it. When replacing the file would break something (it has other
// hard links, its owner, group or attributes cannot be kept, or its folder
// lets no new file be made while the file itself may be written), the file
// is rewritten where it is instead, its old bytes kept in a journal first:
// beside it, or in this user's state folder where no file can be made
// there (and where neither can be, the save fails with kAccessDenied). Saving through a symbolic
// link writes the file it names and keeps the link. The save holds an exclusive lock on the file,
// so two of ours never mix their bytes in one file. Only a regular file is written: a read-only
// target or a folder is refused with kAccessDenied, a FIFO, a device or a socket with kInvalidFile,
// and none of them is opened to write. No temporary file is left behind, and one that a killed save
// left is removed by the next save in that folder.
//
// With `expected`, an existing file is saved over only if it is still the
// one described (compared once no other program of ours can change it);
// else kChanged, with `saved` describing the file found. On success,
// `saved` describes the file saved.
FileErrorCause SaveFileBytes(const std::string& path, std::string_view bytes,
                             const FileIdentity* expected = nullptr, FileIdentity* saved = nullptr);

// For tests: makes every write fail with a full disk once `bytes` have been
// written in total, until it is set back to -1.
void SetWriteLimitForTesting(std::int64_t bytes);

}  // namespace zofrin
