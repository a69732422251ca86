/*
 * Answers questions about descriptors and device paths from what the system reports, without
 * reading from them or opening anything. Files are compared by device and inode, so two
 * descriptors on the same file match whatever their numbers.
 */
#include "platform/descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/line.h"

namespace tresk {

std::optional<FileIdentity> IdentityOf(int fd) {
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev),
                      static_cast<uint64_t>(info.st_ino)};
}

bool StandardErrorIsCallers(const std::vector<FileIdentity>& callerFiles,
                            bool lineKnown) {
  std::optional<FileIdentity> err = IdentityOf(STDERR_FILENO);
  // A closed standard error counts as the caller's: the next file opened may be given its number,
  // and that could be the line.
  if (!err) return true;
  if (std::find(callerFiles.begin(), callerFiles.end(), *err) !=
      callerFiles.end()) {
    return true;
  }
  std::optional<FileIdentity> in = IdentityOf(STDIN_FILENO);
  // `err` holds a value here, so equality also means that standard input is open.
  if (StdinIsOwnSessionTerminal() && in == err) return true;
  if (lineKnown || isatty(STDERR_FILENO)) return false;
  struct stat info;
  if (fstat(STDERR_FILENO, &info) != 0 || S_ISREG(info.st_mode)) return false;
  return in == err || IdentityOf(STDOUT_FILENO) == err;
}

bool IsOpenSocket(int fd) {
  struct stat info;
  return fd >= 0 && fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

std::vector<int> OpenDescriptors() {
  // One poll over every number: a closed one answers POLLNVAL. Nothing is
  // waited for, and nothing is read or opened.
  struct pollfd probes[kNotedDescriptors - 3];
  for (int fd = 3; fd < kNotedDescriptors; ++fd) {
    // No events are asked for; poll reports POLLNVAL regardless.
    probes[fd - 3] = {fd, 0, 0};
  }
  std::vector<int> open;
  // A failed poll gives the same empty list as having no such descriptors.
  if (poll(probes, kNotedDescriptors - 3, 0) < 0) return open;
  for (const struct pollfd& probe : probes) {
    if (!(probe.revents & POLLNVAL)) open.push_back(probe.fd);
  }
  return open;
}

std::string DescribeDescriptor(int fd) {
  struct stat info;
  int flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
  if (flags < 0 || fstat(fd, &info) != 0) return "not open";
  // The order matters: a terminal is also a character device and would otherwise end up as "a
  // device".
  std::string kind = S_ISSOCK(info.st_mode)   ? "a socket"
                     : isatty(fd)             ? "a terminal"
                     : S_ISFIFO(info.st_mode) ? "a pipe"
                     : S_ISREG(info.st_mode)  ? "a file"
                                              : "a device";
  // The access mode is a field to compare, not bits to test: O_RDONLY is 0 on Linux.
  switch (flags & O_ACCMODE) {
    case O_RDWR:
      return kind + ", open for reading and writing";
    case O_RDONLY:
      return kind + ", open for reading only";
    default:
      return kind + ", open for writing only";
  }
}

std::string DescribeDevice(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return "missing";
  if (!S_ISCHR(info.st_mode)) return "not a terminal device";
  // access() judges by the real user id, not the effective one.
  if (access(path.c_str(), R_OK | W_OK) != 0) {
    return "present, not readable and writable by this user";
  }
  return "present, readable and writable";
}

}  // namespace tresk
