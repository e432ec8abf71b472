// Why a file could not be opened, read or written, and the text a user is
// shown for it.
#pragma once

#include <string>
#include <string_view>

namespace zofrin {

enum class FileErrorCause {
  kNone,
  kGeneric,
  kFileNotFound,
  kBadPath,
  kTooManyOpenFiles,
  kAccessDenied,
  kInvalidFile,
  kRemoveCurrentDir,
  kDirectoryFull,
  kBadSeek,
  kHardIo,
  kSharingViolation,
  kLockViolation,
  kDiskFull,
  kEndOfFile,
  // Reading a file of a known format:
  kDamaged,    // the format is broken
  kEncrypted,  // the content is locked with a password
  kTooLarge,   // it expands to more than a file may
  kTooDeep,    // archives nested too deeply
  kTooSlow,    // reading it took longer than a file may
  // Saving over a file that another program changed since it was read.
  kChanged,
};

// The cause for a system error number.
FileErrorCause CauseFromErrno(int error);

// The message for `cause` with %1 replaced by `path`.
std::string FileErrorText(FileErrorCause cause, std::string_view path);

// Replaces every "%1" of `pattern` by `arg`.
std::string FormatText(std::string_view pattern, std::string_view arg);

}  // namespace zofrin
