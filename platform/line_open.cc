// Opening the caller's line from its configured name.

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos_error.h"
#include "platform/fd_line.h"
#include "platform/line.h"
#include "platform/line_name.h"
#include "platform/signals.h"
#include "platform/waiter.h"

namespace tresk {

namespace {

using Steady = std::chrono::steady_clock;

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

[[noreturn]] void ThrowNoConnection(const std::string& lineName,
                                    const std::string& why) {
  throw DosError{dos::kDeviceUnavailable, "line " + lineName + ": " + why};
}

// How long a connection may take: TRESK_CONNECT_TIMEOUT, 10 seconds when
// unset. A value that is no number of seconds fails, naming the setting,
// as a bad TRESK_COMn does.
int ConnectSeconds(const std::string& lineName, const char* setting) {
  constexpr int kDefaultSeconds = 10;
  if (setting == nullptr) return kDefaultSeconds;
  int seconds = ConnectTimeoutSeconds(setting);
  if (seconds < 1) {
    ThrowNoConnection(lineName, "TRESK_CONNECT_TIMEOUT \"" +
                                    std::string(setting) +
                                    "\" is no whole number of seconds");
  }
  return seconds;
}

// Connects `fd` to `address` by `deadline`; 0 or the errno of the fault
// (ETIMEDOUT once the deadline has passed, EINTR when SIGTERM, SIGINT or
// SIGHUP came meanwhile: the call is to end at once).
int ConnectBy(int fd, const struct addrinfo& address,
              Steady::time_point deadline) {
  if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  for (;;) {
    if (TerminateArrived() || HangupArrived()) return EINTR;
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now());
    if (left.count() <= 0) return ETIMEDOUT;
    WaitOnDescriptor(
        fd, POLLOUT,
        static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    struct pollfd p = {fd, POLLOUT, 0};
    if (poll(&p, 1, 0) <= 0) continue;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
  }
}

// "tcp:HOST:PORT": a connection to a port that the BBS listens on, its
// end a hang-up. HOST may be a name, an address or [an IPv6 address]. The
// addresses of HOST are tried in turn until `timeoutSetting`
// (TRESK_CONNECT_TIMEOUT) has passed in all.
std::unique_ptr<Line> ConnectTcp(const std::string& lineName,
                                 const char* timeoutSetting) {
  std::string_view rest = std::string_view(lineName).substr(4);
  size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos || !AllDigits(rest.substr(colon + 1))) {
    ThrowNoConnection(lineName, "no port number");
  }
  Steady::time_point deadline =
      Steady::now() +
      std::chrono::seconds(ConnectSeconds(lineName, timeoutSetting));
  std::string host(rest.substr(0, colon));
  std::string port(rest.substr(colon + 1));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  struct addrinfo hints {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  struct addrinfo* found = nullptr;
  int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (status != 0) ThrowNoConnection(lineName, gai_strerror(status));
  int error = ECONNREFUSED;
  int fd = -1;
  for (struct addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    error = ConnectBy(fd, *a, deadline);
    if (error != 0) {
      close(fd);
      fd = -1;
      if (error == EINTR || error == ETIMEDOUT) break;
    }
  }
  freeaddrinfo(found);
  if (fd < 0 && error == EINTR) {
    ThrowNoConnection(lineName, "the connection was given up on a signal");
  }
  if (fd < 0) ThrowNoConnection(lineName, std::strerror(error));
  // Read and written as every inherited line is: FdLine sets its own modes.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return NewFdLine({fd, fd, true, false, {}});
}

// The variable that sets the line of COM`port` ("TRESK_COM1", or
// "TRESK_COM" where relaxed lets it stand for the port), "" when none does.
std::string PortSettingOf(const std::string& port, bool relaxed) {
  std::string own = "TRESK_COM" + port;
  if (std::getenv(own.c_str()) != nullptr) return own;
  if (relaxed && std::getenv("TRESK_COM") != nullptr) return "TRESK_COM";
  return "";
}

// A reason that begins with the line a setting named names the setting
// as it was set instead: "TRESK_COM1=telent:6: No such file or directory".
void NameTheSetting(DosError& error, const std::string& setting,
                    const std::string& lineName) {
  if (setting.empty()) return;
  std::string value = std::getenv(setting.c_str());
  std::string shown = setting + "=" + value;
  if (value != lineName) shown += " (" + lineName + ")";
  for (const std::string& said :
       {lineName, "line " + lineName, "line \"" + lineName + "\""}) {
    if (error.detail.compare(0, said.size() + 1, said + ":") == 0) {
      error.detail = shown + error.detail.substr(said.size());
      return;
    }
  }
}

class EnvironmentLineOpener final : public LineOpener {
 public:
  EnvironmentLineOpener(std::string lineForCall, bool relaxed)
      : lineForCall_(std::move(lineForCall)), relaxed_(relaxed) {}

  std::unique_ptr<Line> Open(const std::string& port,
                             const std::string& speed) override {
    if (!lineForCall_.empty()) return OpenLine(lineForCall_, speed);
    std::string lineName = PortLineName(port, relaxed_);
    if (lineName.empty()) {
      throw DosError{dos::kDeviceUnavailable, "COM" + port + ": no such port"};
    }
    try {
      return OpenLine(lineName, speed);
    } catch (DosError& error) {
      NameTheSetting(error, PortSettingOf(port, relaxed_), lineName);
      throw;
    }
  }
  std::string NameOf(const std::string& port,
                     const std::string& named) override {
    if (!lineForCall_.empty()) return lineForCall_;
    return named.empty() ? PortLineName(port, relaxed_) : named;
  }

  // A line the command line named wins over the drop file's too.
  std::unique_ptr<Line> OpenNamed(const std::string& lineName,
                                  const std::string& speed) override {
    return OpenLine(lineForCall_.empty() ? lineName : lineForCall_, speed);
  }

 private:
  std::string lineForCall_;
  bool relaxed_;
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
  if (StartsWith(lineName, "tcp:")) {
    return ConnectTcp(lineName, std::getenv("TRESK_CONNECT_TIMEOUT"));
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
  // 0: a session outside this process's PID namespace, whose leader and
  // groups it cannot see.
  pid_t session = tcgetsid(STDIN_FILENO);
  if (session <= 0) return false;
  if (session == getpid()) return true;
  // A host's `sh -c` between: the session's leader started the door in its
  // own process group, which holds the terminal. A job-control shell gives
  // each job a group of its own; a script has a parent that leads nothing.
  pid_t group = getpgrp();
  return group == session && getsid(0) == session &&
         tcgetpgrp(STDIN_FILENO) == group && getppid() == session;
}

std::unique_ptr<LineOpener> NewEnvironmentLineOpener(
    const std::string& lineForCall, bool relaxed) {
  return std::make_unique<EnvironmentLineOpener>(lineForCall, relaxed);
}

std::string PortLineName(const std::string& port, bool relaxed) {
  if (!AllDigits(port) || port.size() > 2 || port[0] == '0') return "";
  int n = std::atoi(port.c_str());
  if (n > 2 && !relaxed) return "";
  std::string setting = PortSettingOf(port, relaxed);
  if (setting.empty()) {
    // The terminal a host made for the door is the caller's.
    if (StdinIsOwnSessionTerminal()) return "stdio";
    return "/dev/ttyS" + std::to_string(n - 1);
  }
  std::string name = std::getenv(setting.c_str());
  // "fd" or "telnet" alone: the descriptor whose number is the port's.
  if (relaxed && (name == "fd" || name == "telnet")) name += ":" + port;
  return name;
}

}  // namespace tresk
