#ifndef TRESK_PLATFORM_LINE_H_
#define TRESK_PLATFORM_LINE_H_

// The caller's line: a serial port, a pseudo-terminal, an inherited socket or
// standard input and output.

#include <memory>
#include <string>
#include <string_view>

namespace tresk {

class Line {
 public:
  virtual ~Line() = default;

  // Queues `bytes` unchanged; they go out at the next Flush(), in order.
  virtual void Write(std::string_view bytes) = 0;

  // Sends everything queued, sleeping while the peer takes nothing (until a
  // signal that ends the call). A hang-up while writing marks the carrier
  // lost and drops the rest; it never throws.
  virtual void Flush() = 0;

  // Sends what the peer takes now, without waiting. True when nothing is
  // left queued: all of it sent, or dropped because the caller has gone
  // (a hang-up, or a peer that has taken nothing for two minutes).
  virtual bool SendQueued() {
    Flush();
    return true;
  }

  // The descriptor to wait on until the peer takes more output, or -1.
  virtual int WriteFd() const { return -1; }

  // True when at least one received byte can be read now. Never blocks.
  virtual bool ByteWaiting() = 0;

  // REQUIRES: ByteWaiting() returned true. Returns that byte.
  virtual unsigned char ReadByte() = 0;

  // False once the caller has gone: the CD bit of a serial port, or a
  // hang-up seen on a line without modem lines.
  virtual bool CarrierUp() = 0;

  // The descriptor to wait on for received bytes, or -1.
  virtual int PollFd() const = 0;

  // How often, in milliseconds, the carrier must be read while waiting
  // because no event announces its loss (a serial port's CD line); 0 when
  // a hang-up wakes the wait by itself.
  virtual int CarrierPollMilliseconds() const { return 0; }

  // True once the far end has taken everything sent so far, or when the
  // line cannot tell. On a serial port that is the driver's output queue
  // run empty; on a pseudo-terminal the program on the other side having
  // read it (so that a host that stops relaying when the door exits still
  // relays the last screen). REQUIRES: SendQueued() returned true.
  virtual bool OutputTaken() { return true; }

  // The descriptor that becomes readable when OutputTaken() may have
  // changed, or -1 when it must be asked again after a while.
  virtual int TakenFd() const { return -1; }

  // Sends what the peer takes now (the door has waited for the rest
  // already, or given it up), restores the line's original settings and
  // closes it.
  virtual void Close() = 0;

  // Raises DTR where the line has modem lines; nothing elsewhere. Called
  // after Close().
  virtual void RaiseDtr() = 0;
};

// Opens the line named by `lineName` (a device path, "fd:N", "telnet:N",
// "stdio", or "tcp:HOST:PORT", a connection to a port that the BBS listens
// on, read and written as is) at `speed` (a speed text such as "19200";
// used for devices). Throws DosError when the line cannot be opened or the
// speed is no speed; a connection that cannot be made is 68.
std::unique_ptr<Line> OpenLine(const std::string& lineName,
                               const std::string& speed);

// True when the line named so would be standard input or output.
bool LineUsesStdio(const std::string& lineName);

class LineOpener {
 public:
  virtual ~LineOpener() = default;
  // Opens COM`port` ("1" or "2", or any other text for an unknown port) at
  // `speed`. Throws DosError when it cannot.
  virtual std::unique_ptr<Line> Open(const std::string& port,
                                     const std::string& speed) = 0;
  // Opens a line that the drop file names itself ("stdio", "telnet:N").
  // An opener that does not know such names takes it as a port text.
  virtual std::unique_ptr<Line> OpenNamed(const std::string& lineName,
                                          const std::string& speed) {
    return Open(lineName, speed);
  }
  // The name of the line that Open(port) or, with `named` not empty,
  // OpenNamed(named) opens, for the sysop.
  virtual std::string NameOf(const std::string& port,
                             const std::string& named) {
    return named.empty() ? "COM" + port : named;
  }
};

// The name of the line of COM`port` (a number from 1 to 99), as
// NewEnvironmentLineOpener opens it: TRESK_COMn; `relaxed` (drop files read
// as today's hosts write them),
// TRESK_COM for every n without one of its own; "fd" or "telnet" with no
// number is descriptor n; unset, standard input and output when standard
// input is a terminal made for the door, else /dev/ttyS(n-1). Empty for
// any other port, and for ports above 2 unless relaxed.
std::string PortLineName(const std::string& port, bool relaxed);

// COMn as PortLineName names it; a port it names no line for fails with
// "device unavailable". A non-empty `lineForCall` (the command line's
// choice) is the line of every port instead, and of a line the drop file
// names.
std::unique_ptr<LineOpener> NewEnvironmentLineOpener(
    const std::string& lineForCall = "", bool relaxed = false);

// True when standard input is the controlling terminal of a session made
// for the door: one that this process leads (a BBS host through forkpty, or
// a terminal program such as tmux or script, started it there), or one
// whose leader started it in the leader's own process group, which holds
// the terminal (a host's `sh -c` between). False for a door typed at a
// job-control shell, a script run from one, a background job and a door
// with no controlling terminal.
bool StdinIsOwnSessionTerminal();

}  // namespace tresk

#endif  // TRESK_PLATFORM_LINE_H_
