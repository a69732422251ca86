#ifndef TRESK_PLATFORM_DOS_ERROR_H_
#define TRESK_PLATFORM_DOS_ERROR_H_

// A failure that no place handles, carried to the top of the program with
// its DOS error number (53 file not found, 61 disk full, 62 input past end,
// 70 permission denied, 76 path not found, ...). The door turns it into its
// failure exit; the utility into a message and a non-zero status.

#include <string>

namespace tresk {

namespace dos {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace dos

struct DosError {
  int number;
  std::string detail;  // what failed and why, for the utility's message
};

// The one place where an errno becomes a DOS error number.
int DosErrorNumberFromErrno(int error);

// Throws DosError for `error` (an errno), naming `what` in the detail.
[[noreturn]] void ThrowErrno(int error, const std::string& what);

}  // namespace tresk

#endif  // TRESK_PLATFORM_DOS_ERROR_H_
