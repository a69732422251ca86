/*
 * Translates the system's errno values into the DOS error numbers that the program reports, and
 * throws them with a readable reason. Several errno values share one number, so the text from
 * strerror keeps the detail.
 */
#include "platform/dos_error.h"

#include <cerrno>
#include <cstring>

namespace tresk {

int DosErrorNumberFromErrno(int error) {
  switch (error) {
    // Also what a missing directory on the way gives, so that too becomes file not found.
    case ENOENT:
      return dos::kFileNotFound;
    case ENOTDIR:
      return dos::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOLCK:  // no lock to be had: what a DOS sharing violation gave
      return dos::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dos::kDiskFull;
    case EMFILE:
    case ENFILE:
      return dos::kTooManyFiles;
    case ENOMEM:
      return dos::kOutOfMemory;
    case ENAMETOOLONG:
    case EINVAL:
      return dos::kBadFileName;
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return dos::kPathFileAccessError;
    case EBADF:
      return dos::kBadFileNameOrNumber;
    case ENXIO:
    case ENODEV:
      return dos::kDeviceUnavailable;
    case ETIMEDOUT:
      return dos::kDeviceTimeout;
    case EIO:
      return dos::kDeviceIoError;
    // Any value not listed, 0 included, ends here.
    default:
      return dos::kDeviceFault;
  }
}

// Does not return. `error` is passed in, so later calls that change errno do no harm.
void ThrowErrno(int error, const std::string& what) {
  throw DosError{DosErrorNumberFromErrno(error),
                 what + ": " + std::strerror(error)};
}

}  // namespace tresk
