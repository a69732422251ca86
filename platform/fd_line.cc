#include "platform/fd_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos_error.h"
#include "platform/signals.h"
#include "platform/telnet_filter.h"
#include "platform/terminal_mode.h"
#include "platform/terminal_reader.h"
#include "platform/waiter.h"

namespace tresk {

namespace {

// What the door has not read yet stays in the kernel's buffer beyond this.
constexpr size_t kInboxSize = 4096;
// Queued output is sent at once beyond this, so a door that never flushes
// still cannot grow the queue without bound.
constexpr size_t kOutboxLimit = 64 * 1024;
// How often the CD line of a serial port is read while waiting.
constexpr int kCarrierPollMilliseconds = 250;
// A caller whose line takes nothing for this long has gone (a connection
// that died without a hang-up).
constexpr int64_t kStalledMilliseconds = 120000;
// A pseudo-terminal's reader counts as done with the door's output once it
// has read and then read nothing more for this long.
constexpr int64_t kReaderQuietMilliseconds = 30;

int64_t MonotonicMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool NonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

bool IsSocket(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// Errors that mean "nothing now", not that the caller has gone.
bool IsRetryable(int error) {
  return error == EINTR || error == EAGAIN || error == EWOULDBLOCK;
}

class FdLine final : public Line {
 public:
  explicit FdLine(const FdLineSetup& setup)
      : readFd_(setup.readFd),
        writeFd_(setup.writeFd),
        closeFds_(setup.closeFds),
        readSocket_(IsSocket(readFd_)),
        writeSocket_(IsSocket(writeFd_)),
        readNeverBlocks_(readSocket_ || NonBlocking(readFd_)) {
    if (setup.telnet) telnet_.emplace();
    TakeTerminals(setup.speed);
    // Opening the line was a look at its carrier.
    waitsLookedAfter_ = WaitsSoFar();
    OwnNonBlockingWrites();
    WatchPseudoTerminalReader();
  }

  ~FdLine() override {
    if (!closed_) Close();
    CloseFds();
    if (ownWriteFd_ >= 0) close(ownWriteFd_);
    if (readerWatch_ >= 0) close(readerWatch_);
  }

  void Write(std::string_view bytes) override {
    if (closed_) return;
    if (telnet_) {
      TelnetFilter::Escape(bytes, outbox_);
    } else {
      outbox_.append(bytes);
    }
    if (outbox_.size() > kOutboxLimit) SendQueued();
  }

  void Flush() override;
  bool SendQueued() override;

  int WriteFd() const override {
    if (closed_ || lost_) return -1;
    return ownWriteFd_ >= 0 ? ownWriteFd_ : writeFd_;
  }

  bool ByteWaiting() override {
    if (begin_ == end_) Fill();
    return begin_ != end_;
  }

  unsigned char ReadByte() override {
    if (begin_ == end_) return 0;
    return static_cast<unsigned char>(inbox_[begin_++]);
  }

  bool CarrierUp() override;

  int PollFd() const override { return closed_ ? -1 : readFd_; }

  int CarrierPollMilliseconds() const override {
    return modemLines_ ? kCarrierPollMilliseconds : 0;
  }

  bool OutputTaken() override;

  int TakenFd() const override { return closed_ || lost_ ? -1 : readerWatch_; }

  void Close() override {
    if (closed_) return;
    SendQueued();
    outbox_.clear();
    // A serial port keeps HUPCL off even if it had it, so that closing the
    // device does not hang up the call the BBS takes back.
    terminals_.Restore([this](struct termios& t) {
      if (modemLines_) t.c_cflag &= ~HUPCL;
    });
    closed_ = true;
    if (ownWriteFd_ >= 0) {
      close(ownWriteFd_);
      ownWriteFd_ = -1;
    }
    if (!modemLines_) CloseFds();  // else RaiseDtr() still needs it
  }

  void RaiseDtr() override {
    if (modemLines_ && readFd_ >= 0) {
      int bits = TIOCM_DTR;
      ioctl(readFd_, TIOCMBIS, &bits);
    }
    if (closed_) CloseFds();
  }

 private:
  void TakeTerminals(std::optional<speed_t> speed);
  void OwnNonBlockingWrites();
  void WatchPseudoTerminalReader();
  bool ReaderRead();
  void TakeReaderWake();
  void Fill();
  ssize_t Send(const char* bytes, size_t size);
  bool WaitWritable();
  bool HungUp(int fd);
  void CloseFds();

  int readFd_;
  int writeFd_;
  bool closeFds_;
  bool readSocket_;
  bool writeSocket_;
  // A read of readFd_ returns at once whatever it holds.
  bool readNeverBlocks_;
  // The last read took all there was: the next look for a byte is left to
  // the wait, which wakes when one comes.
  bool drained_ = false;
  // The carrier was last looked at after this many waits.
  unsigned long waitsLookedAfter_ = 0;
  std::optional<TelnetFilter> telnet_;
  int ownWriteFd_ = -1;  // a non-blocking descriptor of our own, or -1
  TerminalMode terminals_;
  bool modemLines_ = false;
  bool writeTty_ = false;
  // An edge-triggered epoll on a pseudo-terminal: see
  // WatchPseudoTerminalReader(). -1 on any other line.
  int readerWatch_ = -1;
  int64_t readerReadAt_ = -1;  // the reader last read since our last write
  bool lost_ = false;
  bool closed_ = false;
  char inbox_[kInboxSize];
  size_t begin_ = 0;
  size_t end_ = 0;
  std::string outbox_;
  size_t outboxSent_ = 0;      // the part of outbox_ already sent
  int64_t stalledSince_ = -1;  // the peer took nothing since; -1 it takes
};

void FdLine::TakeTerminals(std::optional<speed_t> speed) {
  bool readTty = terminals_.Save(readFd_);
  writeTty_ = terminals_.Save(writeFd_);
  bool ok = terminals_.Apply([speed](struct termios& t) {
    MakeLineRaw(t);
    if (speed) {
      cfsetispeed(&t, *speed);
      cfsetospeed(&t, *speed);
    }
  });
  if (!ok) {
    int error = errno;
    terminals_.Restore();
    closeFds_ = false;  // the opener still owns them
    ThrowErrno(error, "line settings");
  }
  // A pseudo-terminal answers ENOTTY: it has no modem lines.
  int bits;
  modemLines_ = readTty && ioctl(readFd_, TIOCMGET, &bits) == 0;
}

// A blocking write to a caller who stopped reading would hold the door for
// ever, signals and all. An inherited descriptor shares its flags with the
// BBS, so rather than change them the door opens the same terminal or pipe
// again, non-blocking, for its own writes. Sockets need none of this: they
// are written with MSG_DONTWAIT.
void FdLine::OwnNonBlockingWrites() {
  if (writeSocket_ || writeFd_ < 0) return;
  int flags = fcntl(writeFd_, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK)) return;
  std::string again = "/proc/self/fd/" + std::to_string(writeFd_);
  ownWriteFd_ =
      open(again.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// A pseudo-terminal tells the writer nothing of what its reader has not
// read yet (its output queue is always empty), but each read that leaves
// little unread wakes the writer's side, even while it could write anyway.
// An edge-triggered epoll sees those wake-ups, and so when the program on
// the other side has read what the door sent.
void FdLine::WatchPseudoTerminalReader() {
  if (!writeTty_ || modemLines_) return;
  readerWatch_ = NewReaderWatch(writeFd_);
}

// Takes the one event that the watch holds for every wake-up so far.
void FdLine::TakeReaderWake() {
  struct epoll_event event;
  epoll_wait(readerWatch_, &event, 1, 0);
}

// True when the reader has read since this was last asked.
bool FdLine::ReaderRead() {
  struct epoll_event event;
  bool read = false;
  while (epoll_wait(readerWatch_, &event, 1, 0) > 0) read = true;
  return read;
}

bool FdLine::OutputTaken() {
  if (closed_ || lost_) return true;
  if (modemLines_) {
    int queued = 0;
    return ioctl(writeFd_, TIOCOUTQ, &queued) != 0 || queued <= 0;
  }
  if (readerWatch_ < 0) return true;
  int64_t now = MonotonicMilliseconds();
  if (ReaderRead()) readerReadAt_ = now;
  return readerReadAt_ >= 0 && now - readerReadAt_ >= kReaderQuietMilliseconds;
}

void FdLine::Fill() {
  if (lost_ || closed_) return;
  if (begin_ == end_) begin_ = end_ = 0;
  size_t room = kInboxSize - end_;
  if (room == 0) return;
  if (drained_) {
    drained_ = false;
    return;
  }
  if (!readNeverBlocks_) {
    // An inherited descriptor may be blocking: read only when poll() says
    // that reading will not wait.
    struct pollfd p = {readFd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
  }
  char chunk[kInboxSize];
  ssize_t n = readSocket_ ? recv(readFd_, chunk, room, MSG_DONTWAIT)
                          : read(readFd_, chunk, room);
  if (n < 0 && IsRetryable(errno)) return;
  if (n <= 0) {
    lost_ = true;  // end of file, EIO of a hung-up terminal, ECONNRESET
    return;
  }
  drained_ = readNeverBlocks_ && static_cast<size_t>(n) < room;
  if (telnet_) {
    std::string data;
    telnet_->Receive(std::string_view(chunk, n), data);
    std::memcpy(inbox_ + end_, data.data(), data.size());
    end_ += data.size();
  } else {
    std::memcpy(inbox_ + end_, chunk, n);
    end_ += n;
  }
}

ssize_t FdLine::Send(const char* bytes, size_t size) {
  if (writeSocket_) {
    return send(writeFd_, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  return write(ownWriteFd_ >= 0 ? ownWriteFd_ : writeFd_, bytes, size);
}

// Sleeps until the peer takes more output. False when it never will: a
// hang-up, or a signal that ends the door.
bool FdLine::WaitWritable() {
  struct pollfd p = {WriteFd(), POLLOUT, 0};
  int ready = poll(&p, 1, static_cast<int>(kStalledMilliseconds));
  if (ready < 0) {
    return errno == EINTR && !HangupArrived() && !TerminateArrived();
  }
  if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
    lost_ = true;
    return false;
  }
  return true;  // ready, or timed out: SendQueued() judges the stall
}

bool FdLine::SendQueued() {
  while (!lost_ && !closed_ && outboxSent_ < outbox_.size()) {
    ssize_t n =
        Send(outbox_.data() + outboxSent_, outbox_.size() - outboxSent_);
    if (n > 0) {
      outboxSent_ += static_cast<size_t>(n);
      stalledSince_ = -1;
      if (readerWatch_ >= 0) {
        // Every write wakes its own side once, at once; that, and reads
        // before it, say nothing of what the reader did with these bytes.
        // The watch holds them as one event, taken by one look; a read
        // after that look is the reader's. (A reader quicker than this
        // costs the wait's bound, never the output.)
        TakeReaderWake();
        readerReadAt_ = -1;
      }
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int64_t now = MonotonicMilliseconds();
      if (stalledSince_ < 0) stalledSince_ = now;
      if (now - stalledSince_ < kStalledMilliseconds) {
        if (outboxSent_ >= kOutboxLimit) {  // what went need not stay
          outbox_.erase(0, outboxSent_);
          outboxSent_ = 0;
        }
        return false;
      }
      lost_ = true;
    } else {
      lost_ = true;  // EPIPE, EIO, ECONNRESET: the caller has gone
    }
  }
  outbox_.clear();
  outboxSent_ = 0;
  stalledSince_ = -1;
  return true;
}

void FdLine::Flush() {
  while (!SendQueued()) {
    if (HangupArrived() || TerminateArrived() || !WaitWritable()) break;
  }
  outbox_.clear();
  outboxSent_ = 0;
}

bool FdLine::HungUp(int fd) {
  struct pollfd p = {fd, 0, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// Without modem lines a hang-up shows where the door meets the line: a
// read or a write fails, or the wait that watched the line wakes for it. So
// the carrier is looked at once after each wait, and not at all when that
// wait watched the line and found it quiet; between waits a hang-up is
// noted by the read or write that meets it. A serial port's CD line is read
// each time.
bool FdLine::CarrierUp() {
  if (lost_) return false;
  if (closed_) return false;
  if (!modemLines_) {
    unsigned long waits = WaitsSoFar();
    if (waits == waitsLookedAfter_) return true;
    waitsLookedAfter_ = waits;
    if (LastWaitSawNoHangUp(readFd_) &&
        (writeFd_ == readFd_ || LastWaitSawNoHangUp(writeFd_))) {
      return true;
    }
  }
  if (HungUp(readFd_) || (writeFd_ != readFd_ && HungUp(writeFd_))) {
    lost_ = true;
    return false;
  }
  if (!modemLines_) return true;
  int bits = 0;
  if (ioctl(readFd_, TIOCMGET, &bits) == 0) return (bits & TIOCM_CD) != 0;
  return true;
}

void FdLine::CloseFds() {
  if (!closeFds_) return;
  closeFds_ = false;
  if (readFd_ >= 0) close(readFd_);
  if (writeFd_ >= 0 && writeFd_ != readFd_) close(writeFd_);
}

}  // namespace

std::unique_ptr<Line> NewFdLine(const FdLineSetup& setup) {
  return std::make_unique<FdLine>(setup);
}

}  // namespace tresk
