// Opening the caller's line from its configured name.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/fd_line.h"
#include "platform/line.h"

namespace tresk {

namespace {

struct Speed {
  long bits;
  speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},
    {134, B134},         {150, B150},         {200, B200},
    {300, B300},         {600, B600},         {1200, B1200},
    {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},
    {460800, B460800},   {500000, B500000},   {576000, B576000},
    {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000},
    {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 9 &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A speed text such as "19200" (blanks around it allowed) as a terminal
// speed; anything else is no speed a port can run at.
speed_t SpeedFromText(const std::string& text) {
  std::string_view digits = text;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  if (AllDigits(digits)) {
    long bits = std::atol(std::string(digits).c_str());
    for (const Speed& s : kSpeeds) {
      if (s.bits == bits) return s.code;
    }
  }
  throw DosError{dos::kIllegalFunctionCall,
                 "line speed \"" + text + "\": no standard speed"};
}

// The descriptor of "fd:N" or "telnet:N", inherited open for reading and
// writing. It is kept from programs the door starts: the caller must never
// reach the sysop's shell.
int InheritedDescriptor(const std::string& lineName, std::string_view number) {
  if (!AllDigits(number)) {
    throw DosError{dos::kDeviceUnavailable,
                   "line \"" + lineName + "\": no descriptor number"};
  }
  int fd = std::atoi(std::string(number).c_str());
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) ThrowErrno(errno, "line " + lineName);
  if ((flags & O_ACCMODE) != O_RDWR) ThrowErrno(EBADF, "line " + lineName);
  if (fd > STDERR_FILENO) fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

std::unique_ptr<Line> OpenDevice(const std::string& path, speed_t speed) {
  // Never the controlling terminal, and no wait for carrier detect.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, path);
  try {
    return NewFdLine({fd, fd, true, false, speed});
  } catch (...) {
    close(fd);
    throw;
  }
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool RelaxedDropFiles() {
  const char* mode = std::getenv("TRESK_DROPFILE");
  if (mode == nullptr) return false;
  std::string_view text = mode;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.size() != 7) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != "relaxed"[i]) {
      return false;
    }
  }
  return true;
}

class EnvironmentLineOpener final : public LineOpener {
 public:
  std::unique_ptr<Line> Open(const std::string& port,
                             const std::string& speed) override {
    std::string lineName = PortLineName(port);
    if (lineName.empty()) {
      throw DosError{dos::kDeviceUnavailable, "COM" + port + ": no such port"};
    }
    return OpenLine(lineName, speed);
  }
  std::unique_ptr<Line> OpenNamed(const std::string& lineName,
                                  const std::string& speed) override {
    return OpenLine(lineName, speed);
  }
};

}  // namespace

std::unique_ptr<Line> OpenLine(const std::string& lineName,
                               const std::string& speed) {
  if (lineName == "stdio") {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
      if (fcntl(fd, F_GETFL) < 0) ThrowErrno(errno, "line stdio");
    }
    return NewFdLine({STDIN_FILENO, STDOUT_FILENO, false, false, {}});
  }
  for (std::string_view kind : {"fd:", "telnet:"}) {
    if (StartsWith(lineName, kind)) {
      int fd = InheritedDescriptor(
          lineName, std::string_view(lineName).substr(kind.size()));
      return NewFdLine({fd, fd, true, kind == "telnet:", {}});
    }
  }
  // Only a device runs at a speed; a BBS may hand an inherited line any
  // connect speed (33600, say) that no port could be set to.
  return OpenDevice(lineName, SpeedFromText(speed));
}

bool LineUsesStdio(const std::string& lineName) {
  if (lineName == "stdio") return true;
  for (std::string_view kind : {"fd:", "telnet:"}) {
    if (!StartsWith(lineName, kind)) continue;
    std::string_view number = std::string_view(lineName).substr(kind.size());
    if (!AllDigits(number)) return false;
    int fd = std::atoi(std::string(number).c_str());
    return fd == STDIN_FILENO || fd == STDOUT_FILENO;
  }
  return false;
}

bool StdinIsOwnSessionTerminal() {
  pid_t session = tcgetsid(STDIN_FILENO);
  return session != -1 && session == getpid();
}

std::string PortLineName(const std::string& port) {
  if (!AllDigits(port) || port.size() > 2 || port[0] == '0') return "";
  int n = std::atoi(port.c_str());
  bool relaxed = RelaxedDropFiles();
  if (n > 2 && !relaxed) return "";
  const char* setting = std::getenv(("TRESK_COM" + port).c_str());
  if (setting == nullptr && relaxed) setting = std::getenv("TRESK_COM");
  if (setting == nullptr) {
    // The terminal a host made for the door is the caller's.
    if (StdinIsOwnSessionTerminal()) return "stdio";
    return "/dev/ttyS" + std::to_string(n - 1);
  }
  std::string name = setting;
  // "fd" or "telnet" alone: the descriptor whose number is the port's.
  if (relaxed && (name == "fd" || name == "telnet")) name += ":" + port;
  return name;
}

std::unique_ptr<LineOpener> NewEnvironmentLineOpener() {
  return std::make_unique<EnvironmentLineOpener>();
}

}  // namespace tresk
