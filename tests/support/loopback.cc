/*
 * Makes IPv4 TCP sockets that are close-on-exec, so a program started by a test inherits one only
 * when it is handed over on purpose.
 */
#include "tests/support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tresk::testing {

namespace {

struct sockaddr_in LoopbackAddress(int port) {
  struct sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

}  // namespace

int ListenOnLoopback(int backlog, int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the kernel pick a free port, so tests running side by side do not collide;
  // getsockname then reads the chosen number back into `address`.
  struct sockaddr_in address = LoopbackAddress(0);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("cannot listen on loopback");
  }
  port = ntohs(address.sin_port);
  return fd;
}

int ConnectOnLoopback(int port, bool nonBlocking) {
  int fd =
      socket(AF_INET,
             SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd < 0) throw std::runtime_error("cannot make a socket");
  struct sockaddr_in address = LoopbackAddress(port);
  // A non-blocking connect normally returns -1 with EINPROGRESS. Other errors are passed over too
  // in that mode, so the caller must check the descriptor.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
      !nonBlocking) {
    close(fd);
    throw std::runtime_error("cannot connect on loopback");
  }
  return fd;
}

}  // namespace tresk::testing
