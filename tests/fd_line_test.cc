/*
 * Checks the line to the caller over real descriptors: pseudo-terminals, socket pairs and pipes. A
 * test opens one end with OpenLine() by name, as a device path, "fd:N" or "telnet:N", and plays
 * the caller on the other end. Written bytes wait in the line until Flush(), and a caller who is
 * gone shows as lost carrier, not as an exception. Names or speeds that cannot be used throw a
 * DosError.
 */
#include "platform/fd_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/dos_error.h"
#include "platform/line.h"
#include "platform/waiter.h"
#include "tests/support/pty_process.h"

namespace tresk {
namespace {

// A pseudo-terminal as a BBS hands it over: the device in cooked mode, the
// test holding the master (the caller's end).
using testing::Pty;

// Reads `count` bytes from `fd`, waiting for them (a stuck test fails
// after a generous time instead of hanging).
std::string ReadFromFd(int fd, size_t count) {
  std::string got;
  // Gives back fewer bytes than asked for on end of file, on an error or after 10 seconds without
  // data, so the caller's comparison fails and shows what did arrive.
  while (got.size() < count) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    char buffer[4096];
    // Reading no more than is still missing leaves later bytes in the descriptor for the next
    // check.
    ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - got.size()));
    if (n <= 0) break;
    got.append(buffer, n);
  }
  return got;
}

// Takes what the line has ready before it polls: bytes the line has already read from the
// descriptor would not wake poll().
std::string ReadFromLine(Line& line, size_t count) {
  std::string got;
  while (got.size() < count) {
    while (got.size() < count && line.ByteWaiting()) got += line.ReadByte();
    if (got.size() == count) break;
    struct pollfd p = {line.PollFd(), POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
  }
  return got;
}

// The 256 byte values are followed by 8 bytes that a cooked terminal would act on: line ends in
// several orders, Ctrl-C, the two flow control characters and Ctrl-Z. They arrive unchanged only
// on a raw line.
std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes + "\r\n\n\r\x03\x11\x13\x1a";
}

void WriteAll(int fd, const std::string& bytes) {
  // Expects a single write to take everything. A failure leaves this function only, and the test
  // goes on to its own checks.
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
}

TEST(FdLineTest, TerminalIsRawWhileOpenAndRestoredOnClose) {
  Pty pty;
  struct termios cooked = pty.Settings();
  ASSERT_TRUE(cooked.c_lflag & ICANON);  // the fixture starts cooked
  // The second name hands over a duplicate, so closing the line leaves the fixture's own
  // descriptor open and the settings can still be read.
  for (std::string lineName :
       {pty.path(), "fd:" + std::to_string(dup(pty.slave()))}) {
    std::unique_ptr<Line> line = OpenLine(lineName, "19200");
    struct termios raw = pty.Settings();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u)
        << lineName;
    EXPECT_EQ(raw.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP),
              0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    // Eight data bits, no parity, one stop bit and no hardware flow control. With HUPCL off,
    // closing the device does not drop the modem lines.
    EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL),
              static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(raw.c_cflag & CLOCAL);
    // The speed is checked only for a device opened by path; an inherited terminal comes with the
    // speed it already has.
    if (lineName == pty.path()) {
      EXPECT_EQ(cfgetospeed(&raw), static_cast<speed_t>(B19200));
    }
    line->Close();
    struct termios back = pty.Settings();
    EXPECT_EQ(back.c_lflag, cooked.c_lflag) << lineName;
    EXPECT_EQ(back.c_iflag, cooked.c_iflag);
    EXPECT_EQ(back.c_oflag, cooked.c_oflag);
    EXPECT_EQ(back.c_cflag, cooked.c_cflag);
  }
}

TEST(FdLineTest, PseudoTerminalPassesEveryByteBothWays) {
  Pty pty;
  std::unique_ptr<Line> line = OpenLine(pty.path(), "38400");
  EXPECT_EQ(line->CarrierPollMilliseconds(), 0);  // no modem lines
  EXPECT_TRUE(line->CarrierUp());
  EXPECT_FALSE(line->ByteWaiting());

  WriteAll(pty.master(), AllBytes());
  EXPECT_EQ(ReadFromLine(*line, AllBytes().size()), AllBytes());

  line->Write(AllBytes());
  line->Write("end");
  struct pollfd unsent = {pty.master(), POLLIN, 0};
  EXPECT_EQ(poll(&unsent, 1, 0), 0);  // nothing goes before Flush()
  line->Flush();
  EXPECT_EQ(ReadFromFd(pty.master(), AllBytes().size() + 3),
            AllBytes() + "end");
  line->Close();
  line->RaiseDtr();  // nothing to raise on a pseudo-terminal
}

TEST(FdLineTest, ClosingTheCallersEndIsCarrierLost) {
  Pty pty;
  std::unique_ptr<Line> line = OpenLine(pty.path(), "19200");
  ASSERT_TRUE(line->CarrierUp());
  pty.CloseMaster();
  // The door's wait on the line wakes for the hang-up and notes it.
  WaitOnDescriptor(line->PollFd(), POLLIN, 10000);
  EXPECT_FALSE(line->CarrierUp());
  line->Write("anyone there?");
  line->Flush();  // dropped, never thrown
  // The loss is final: after the failed write there is still nothing to read and the carrier stays
  // down.
  EXPECT_FALSE(line->ByteWaiting());
  EXPECT_FALSE(line->CarrierUp());
}

// A connected pair in which fds[0] becomes the line and fds[1] is the caller. The destructor
// closes only fds[1], as fds[0] is handed over by its number.
struct SocketPair {
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
  ~SocketPair() {
    if (fds[1] >= 0) close(fds[1]);
  }
  void ClosePeer() {
    close(fds[1]);
    // Marks the peer as closed, so the destructor does not close a number that may belong to
    // another descriptor by then.
    fds[1] = -1;
  }
  std::string LineName(const char* kind) const {
    return kind + std::to_string(fds[0]);
  }
  int fds[2];
};

TEST(FdLineTest, SocketLineCarriesBytesAndSeesTheHangUp) {
  SocketPair sockets;
  std::unique_ptr<Line> line = OpenLine(sockets.LineName("fd:"), "19200");
  WriteAll(sockets.fds[1], AllBytes());
  EXPECT_EQ(ReadFromLine(*line, AllBytes().size()), AllBytes());
  line->Write(AllBytes());
  line->Flush();
  EXPECT_EQ(ReadFromFd(sockets.fds[1], AllBytes().size()), AllBytes());

  sockets.ClosePeer();
  WaitOnDescriptor(line->PollFd(), POLLIN, 10000);
  EXPECT_FALSE(line->ByteWaiting());  // end of file
  EXPECT_FALSE(line->CarrierUp());
}

TEST(FdLineTest, WritingToAGoneCallerIsCarrierLost) {
  SocketPair sockets;
  std::unique_ptr<Line> line = OpenLine(sockets.LineName("fd:"), "19200");
  sockets.ClosePeer();
  line->Write("hello");
  line->Flush();  // EPIPE: no signal, no exception
  EXPECT_FALSE(line->CarrierUp());
}

TEST(FdLineTest, SlowCallerGetsEverythingInOrder) {
  SocketPair sockets;
  int small = 4096;
  // A send buffer far smaller than the 300000 bytes makes the flush meet a full socket many times
  // and carry on where it stopped.
  setsockopt(sockets.fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::unique_ptr<Line> line = OpenLine(sockets.LineName("fd:"), "19200");
  std::string screen;
  // Counting numbers make the text differ all along, so a lost, doubled or swapped piece shows in
  // the comparison.
  for (int i = 0; screen.size() < 300000; ++i)
    screen += std::to_string(i) + ",";
  std::string received;
  // The reader needs its own thread: the flush cannot finish until somebody takes the bytes.
  // received may be looked at only after join().
  std::thread caller(
      [&] { received = ReadFromFd(sockets.fds[1], screen.size()); });
  line->Write(screen);
  line->Flush();
  caller.join();
  EXPECT_TRUE(received == screen);
  EXPECT_TRUE(line->CarrierUp());
}

TEST(FdLineTest, SigtermFreesAFlushToACallerWhoStoppedReading) {
  // An inherited terminal as fd:N, and a caller who never reads: the flush
  // must not block for ever, and must leave the BBS's descriptor blocking.
  Pty pty;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Made before the flush, so SIGTERM is caught and not fatal; a child killed by the signal
    // would fail the WIFEXITED check.
    std::unique_ptr<Waiter> waiter = NewSignalWaiter();
    std::unique_ptr<Line> line =
        OpenLine("fd:" + std::to_string(pty.slave()), "19200");
    // One MiB is more than a pseudo-terminal holds, so the flush gets stuck with nobody reading
    // the master.
    line->Write(std::string(1 << 20, 'x'));
    line->Flush();
    // The blocking mode belongs to the open terminal and is shared with the other processes that
    // hold it, so a leftover O_NONBLOCK would reach the BBS too.
    bool blocking = (fcntl(pty.slave(), F_GETFL) & O_NONBLOCK) == 0;
    // _exit leaves without running the test framework's exit code a second time in the child.
    // Status 3 means the signal was not noted or the descriptor was left non-blocking.
    _exit(waiter->TerminateSignalled() && blocking ? 0 : 3);
  }
  // Gives the child time to set up its signal handling and reach the blocked flush.
  usleep(300 * 1000);
  kill(child, SIGTERM);
  int status = 0;
  // Waits up to 500 times 10 ms, 5 seconds, for the child to end.
  for (int i = 0; i < 500 && waitpid(child, &status, WNOHANG) == 0; ++i) {
    usleep(10 * 1000);
  }
  // A result of 0 means the child is still running. If the loop has already collected it, this
  // call gives -1 and leaves status as the loop set it.
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the flush stayed blocked";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The number decides, not its spelling, so "fd:00" is standard input. Standard error does not
// count, and "STDIO" in capitals is not the keyword.
TEST(FdLineTest, TellsWhichLinesAreStandardInputOrOutput) {
  for (const char* name : {"stdio", "fd:0", "fd:1", "fd:00", "telnet:1"}) {
    EXPECT_TRUE(LineUsesStdio(name)) << name;
  }
  for (const char* name : {"fd:2", "fd:3", "telnet:", "/dev/ttyS0", "STDIO"}) {
    EXPECT_FALSE(LineUsesStdio(name)) << name;
  }
}

TEST(FdLineTest, TelnetLineStripsCommandsAndEscapes255) {
  SocketPair sockets;
  std::unique_ptr<Line> line = OpenLine(sockets.LineName("telnet:"), "19200");
  // Ten bytes go in and five come out: the three-byte command is removed, "\r\0" becomes "\r" and
  // the doubled 255 becomes one. The length is given because of the zero byte inside.
  WriteAll(sockets.fds[1], std::string("\xff\xfd\x01"
                                       "hi\r\0\xff\xff!",
                                       10));
  EXPECT_EQ(ReadFromLine(*line, 5), "hi\r\xff!");
  // The text is split in two because b is a hex digit and would otherwise be read as part of the
  // escape.
  line->Write(
      "a\xff"
      "b");
  line->Flush();
  // The 255 goes out doubled, making four bytes of three. They are the first to arrive, so no
  // answer to the command came ahead of them.
  EXPECT_EQ(ReadFromFd(sockets.fds[1], 4),
            "a\xff\xff"
            "b");
}

TEST(FdLineTest, LinesThatCannotBeOpenedThrowTheirDosError) {
  int closedFd = dup(0);
  close(closedFd);
  int readOnly[2];
  ASSERT_EQ(pipe(readOnly), 0);
  // /dev/null can be opened, so in its cases the speed is what gets refused. A name that is no
  // usable number after "fd:" or "telnet:" is an unavailable device, and a pipe's read end is
  // refused because the line must also be able to write.
  struct Case {
    std::string lineName;
    std::string speed;
    int number;
  } cases[] = {
      {"/dev/null", "14400", dos::kIllegalFunctionCall},
      {"/dev/null", "", dos::kIllegalFunctionCall},
      {"/dev/null", "fast", dos::kIllegalFunctionCall},
      {"/dev/null", "0", dos::kIllegalFunctionCall},
      {"/nonexistent/ttyS9", "19200", dos::kFileNotFound},
      {"/nonexistent-dir/x/y", "19200", dos::kFileNotFound},
      {"fd:", "19200", dos::kDeviceUnavailable},
      {"fd:x1", "19200", dos::kDeviceUnavailable},
      {"telnet:-3", "19200", dos::kDeviceUnavailable},
      {"fd:" + std::to_string(closedFd), "19200",
       DosErrorNumberFromErrno(EBADF)},
      {"fd:" + std::to_string(readOnly[0]), "19200",
       DosErrorNumberFromErrno(EBADF)},
  };
  for (const Case& c : cases) {
    try {
      OpenLine(c.lineName, c.speed);
      ADD_FAILURE() << c.lineName << " at \"" << c.speed << "\" opened";
    } catch (const DosError& error) {
      EXPECT_EQ(error.number, c.number) << c.lineName << " at " << c.speed;
    }
  }
  close(readOnly[0]);
  // An inherited line runs at whatever speed the BBS reports.
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // 33600 is accepted here because the line does not have to set a speed on a descriptor it was
  // handed.
  EXPECT_NE(OpenLine("fd:" + std::to_string(pair[0]), "33600"), nullptr);
  close(pair[1]);
  close(readOnly[1]);
}

TEST(FdLineTest, PortsComeFromTheEnvironment) {
  SocketPair sockets;
  std::unique_ptr<LineOpener> opener = NewEnvironmentLineOpener();
  // Set after the opener was made, so the variable has to be looked up when Open() is called.
  setenv("TRESK_COM2", sockets.LineName("fd:").c_str(), 1);
  std::unique_ptr<Line> line = opener->Open("2", "2400");
  // The open line no longer needs the variable, as the write below shows.
  unsetenv("TRESK_COM2");
  line->Write("x");
  line->Flush();
  EXPECT_EQ(ReadFromFd(sockets.fds[1], 1), "x");
  // Ports without a variable of their own, and an empty port, are unavailable devices. TRESK_COM0
  // and TRESK_COM3 must therefore not be set where the test runs.
  for (const char* port : {"0", "3", ""}) {
    try {
      opener->Open(port, "19200");
      ADD_FAILURE() << "COM" << port << " opened";
    } catch (const DosError& error) {
      EXPECT_EQ(error.number, dos::kDeviceUnavailable);
    }
  }
}

}  // namespace
}  // namespace tresk
