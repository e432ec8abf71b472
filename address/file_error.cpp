/*
 * Maps a system error number to a FileErrorCause and turns a cause into the message a user is
 * shown. CauseFromErrno folds several errno values into one cause. FileErrorText picks the cause's
 * pattern from the program's texts and fills its %1 with the path through FormatText. Causes no
 * errno maps to, such as kDamaged or kChanged, come only from callers that set them themselves.
 */
#include "address/file_error.h"

#include <cerrno>

#include "resources/texts.h"

namespace zofrin {

FileErrorCause CauseFromErrno(int error) {
  switch (error) {
    // Zero means the call did not fail, so it gives kNone rather than kGeneric.
    case 0: return FileErrorCause::kNone;
    case ENOENT: return FileErrorCause::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR:
    case ELOOP:
    case EINVAL: return FileErrorCause::kBadPath;
    case EMFILE:
    case ENFILE: return FileErrorCause::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return FileErrorCause::kAccessDenied;
    case EBADF:
    case ENXIO: return FileErrorCause::kInvalidFile;
    case EBUSY:
    case ETXTBSY: return FileErrorCause::kSharingViolation;
    case EAGAIN:
    case EDEADLK: return FileErrorCause::kLockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FileErrorCause::kDiskFull;
    case ESPIPE: return FileErrorCause::kBadSeek;
    case EIO: return FileErrorCause::kHardIo;
    // Any number not listed here, ENOMEM for instance, gives kGeneric.
    default: return FileErrorCause::kGeneric;
  }
}

std::string FormatText(std::string_view pattern, std::string_view arg) {
  std::string out;
  // Enough room for a pattern with one %1; more occurrences let the string grow.
  out.reserve(pattern.size() + arg.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A '%' not followed by '1' is copied as it stands: "%1%" with "x" gives "x%". The argument is
    // never scanned again, so a %1 inside the path stays literal.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '1') {
      out += arg;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string FileErrorText(FileErrorCause cause, std::string_view path) {
  // Kept for a cause value outside the listed enumerators, as the switch has no default.
  const char* pattern = texts::kFileErrorGeneric;
  switch (cause) {
    case FileErrorCause::kNone: pattern = texts::kFileErrorNone; break;
    case FileErrorCause::kGeneric: pattern = texts::kFileErrorGeneric; break;
    case FileErrorCause::kFileNotFound: pattern = texts::kFileErrorNotFound; break;
    case FileErrorCause::kBadPath: pattern = texts::kFileErrorBadPath; break;
    case FileErrorCause::kTooManyOpenFiles: pattern = texts::kFileErrorTooManyOpen; break;
    case FileErrorCause::kAccessDenied: pattern = texts::kFileErrorAccessDenied; break;
    case FileErrorCause::kInvalidFile: pattern = texts::kFileErrorInvalidFile; break;
    case FileErrorCause::kRemoveCurrentDir: pattern = texts::kFileErrorRemoveCurrentDir; break;
    case FileErrorCause::kDirectoryFull: pattern = texts::kFileErrorDirectoryFull; break;
    case FileErrorCause::kBadSeek: pattern = texts::kFileErrorBadSeek; break;
    case FileErrorCause::kHardIo: pattern = texts::kFileErrorHardIo; break;
    case FileErrorCause::kSharingViolation: pattern = texts::kFileErrorSharingViolation; break;
    case FileErrorCause::kLockViolation: pattern = texts::kFileErrorLockViolation; break;
    case FileErrorCause::kDiskFull: pattern = texts::kFileErrorDiskFull; break;
    case FileErrorCause::kEndOfFile: pattern = texts::kFileErrorEndOfFile; break;
    case FileErrorCause::kDamaged: pattern = texts::kFileErrorDamaged; break;
    case FileErrorCause::kEncrypted: pattern = texts::kFileErrorEncrypted; break;
    case FileErrorCause::kTooLarge: pattern = texts::kFileErrorTooLarge; break;
    case FileErrorCause::kTooDeep: pattern = texts::kFileErrorTooDeep; break;
    case FileErrorCause::kTooSlow: pattern = texts::kFileErrorTooSlow; break;
    case FileErrorCause::kChanged: pattern = texts::kFileErrorChanged; break;
  }
  return FormatText(pattern, path);
}

}  // namespace zofrin
