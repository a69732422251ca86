#ifndef TRESK_PLATFORM_DESCRIPTORS_H_
#define TRESK_PLATFORM_DESCRIPTORS_H_

// What inherited descriptors lead to: whether standard error is the
// caller's (a failure's reason must never reach the caller's screen), and
// whether a descriptor is an open socket.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tresk {

// The file an open descriptor leads to: its device and inode.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of descriptor `fd`, or none when it is not open.
std::optional<FileIdentity> IdentityOf(int fd);

// True when standard error is one of `callerFiles` (the caller's line:
// terminals, sockets and pipes alike), or is the terminal that a host made
// for the door (StdinIsOwnSessionTerminal), or is not open at all. While
// the line is not known (`lineKnown` false: the call ended before it was
// opened), also when standard error is the same pipe, socket or device as
// standard input or output and not a terminal: a host that hands the door
// one stream for all three. A regular file is never a caller's.
bool StandardErrorIsCallers(const std::vector<FileIdentity>& callerFiles,
                            bool lineKnown);

// True when `fd` is an open socket of this process.
bool IsOpenSocket(int fd);

// The descriptors open in this process above standard error and below
// kNotedDescriptors, noted in one system call: taken before the door opens
// any of its own, they are those it inherited. Whether one is a socket is
// asked only of the one a drop file names (IsOpenSocket).
constexpr int kNotedDescriptors = 1024;
std::vector<int> OpenDescriptors();

// What `fd` is, for a report: "not open", "a socket", "a terminal",
// "a pipe", "a file" or "a device", with how it is open.
std::string DescribeDescriptor(int fd);

// A line device seen with stat and access only (opening a serial port
// raises DTR): "present, readable and writable", or what is wrong.
std::string DescribeDevice(const std::string& path);

}  // namespace tresk

#endif  // TRESK_PLATFORM_DESCRIPTORS_H_
