#include "monitor/monitor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "watch/node_sockets.h"

namespace tresk {

namespace {

// Set by SIGIO, which the kernel raises when a connection, a message or
// room to write arrives on one of the monitor's sockets.
volatile sig_atomic_t ioArrived = 0;

void OnIo(int) { ioArrived = 1; }

void InstallIoSignal() {
  struct sigaction action {};
  action.sa_handler = OnIo;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGIO, &action, nullptr);
}

// Non-blocking, and SIGIO to this process on activity.
void MakeAsync(int fd) {
  fcntl(fd, F_SETOWN, getpid());
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK | O_ASYNC);
}

constexpr uint64_t kListenerTag = 0;
constexpr size_t kReadChunk = 4096;
// Reads a peer may take in one Service(): a peer that sends without pause
// cannot keep the door in here.
constexpr int kReadsPerService = 4;
constexpr size_t kKeyMessageSize = watch::kHeaderSize + 2;

}  // namespace

Monitor::Monitor(const std::string& socketPath, uid_t owner,
                 SysopConsole& console, CallView& view, Limits limits)
    : owner_(owner), console_(console), view_(view), limits_(limits) {
  if (!socketPath.empty() && StartEpoll()) Listen(socketPath);
}

Monitor::Monitor(SocketPathSource later, uid_t owner, SysopConsole& console,
                 CallView& view)
    : owner_(owner), console_(console), view_(view), limits_(Limits{}) {
  if (StartEpoll()) later_ = std::move(later);
}

bool Monitor::StartEpoll() {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) return false;
  InstallIoSignal();
  return true;
}

void Monitor::ListenIfDue() {
  if (!later_) return;
  SocketPathSource later = std::move(later_);
  later_ = nullptr;
  std::string socketPath = later();
  if (!socketPath.empty()) Listen(socketPath);
}

void Monitor::Listen(const std::string& socketPath) {
  std::string why;
  socket_ = watch::DoorSocket::Listen(socketPath, owner_, why);
  if (!socket_) return;
  listener_ = socket_->fd();
  MakeAsync(listener_);
  reserve_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
  struct epoll_event event {};
  event.events = EPOLLIN;
  event.data.u64 = kListenerTag;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &event);
}

Monitor::~Monitor() {
  for (auto& peer : peers_) close(peer->fd);
  socket_.reset();  // the socket and its lock, if still there
  if (epoll_ >= 0) close(epoll_);
  if (reserve_ >= 0) close(reserve_);
}

bool Monitor::Signalled() const { return listener_ >= 0 && ioArrived != 0; }

void Monitor::Service() {
  if (listener_ < 0) return;
  ioArrived = 0;
  struct epoll_event events[64];
  int n = epoll_wait(epoll_, events, 64, 0);
  for (int i = 0; i < n; ++i) {
    if (events[i].data.u64 == kListenerTag) {
      Accept();
      continue;
    }
    Peer* peer = Find(static_cast<int>(events[i].data.u64));
    if (peer == nullptr || peer->fd < 0) continue;
    if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) Read(*peer);
    if (peer->fd >= 0 && (events[i].events & EPOLLOUT)) Write(*peer);
  }
  Reap();
  // Work left for the next pass (more connections or bytes than one pass
  // takes) must wake it: the kernel reports only new activity.
  if (n == 64) ioArrived = 1;
}

void Monitor::Accept() {
  for (int i = 0; i < 16; ++i) {
    int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      AcceptOne(fd);
      continue;
    }
    if (errno == EMFILE || errno == ENFILE) {
      // Out of descriptors: the waiting connection is taken with the
      // reserve and refused, so the listener does not stay readable and
      // the wait does not spin on it.
      if (reserve_ >= 0) {
        close(reserve_);
        reserve_ = -1;
        int refused = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (refused >= 0) close(refused);
        reserve_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
      }
      if (reserve_ < 0) {
        // Not even that: stop listening until a connection closes.
        if (!listenerPaused_) {
          epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
          listenerPaused_ = true;
        }
        return;
      }
      // More may be queued behind it, and the kernel reports no new
      // activity for them: refuse on, and come back to them next pass.
      continue;
    }
    if (errno != EINTR && errno != ECONNABORTED) return;
  }
  ioArrived = 1;  // more may wait
}

void Monitor::AcceptOne(int fd) {
  // The second wall behind the directory's mode: a peer of another user
  // is closed before it is sent a byte.
  if (!watch::PeerMayWatch(watch::PeerOf(fd).uid, owner_)) {
    close(fd);
    return;
  }
  Reap();
  if (peers_.size() >= limits_.peers) {
    // A full house: the oldest connection that has not said hello gives
    // way, so idle connections cannot lock the sysop out.
    auto idle = std::find_if(peers_.begin(), peers_.end(), [](const auto& p) {
      return p->state == PeerState::kHandshake;
    });
    if (idle == peers_.end()) {
      close(fd);
      return;
    }
    Close(**idle);
    Reap();
  }
  MakeAsync(fd);
  auto peer = std::make_unique<Peer>();
  peer->id = nextId_++;
  peer->fd = fd;
  struct epoll_event event {};
  event.events = EPOLLIN;
  event.data.u64 = static_cast<uint64_t>(peer->id);
  epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
  peers_.push_back(std::move(peer));
  // Its hello may have come before SIGIO was asked for: read it next pass.
  ioArrived = 1;
}

void Monitor::Read(Peer& peer) {
  char bytes[kReadChunk];
  for (int i = 0; i < kReadsPerService && peer.fd >= 0; ++i) {
    size_t size = sizeof bytes;
    if (peer.id == steerer_ && !peer.inShell) {
      // The steering watcher is read no faster than its keys are taken:
      // no more key messages than the queue has room for, and none while
      // it is full (its socket fills and holds the rest).
      size_t room = limits_.keyQueue - std::min(keys_.size(), limits_.keyQueue);
      if (room == 0 || peer.paused) {
        if (!peer.paused) {
          peer.paused = true;
          Watch(peer, peer.wantsOut);
        }
        return;
      }
      size = std::min(size, room * kKeyMessageSize);
    }
    ssize_t n = recv(peer.fd, bytes, size, 0);
    if (n < 0 && errno == EAGAIN) return;
    if (n < 0 && errno == EINTR) {
      ioArrived = 1;  // cut short: what is there is read next pass
      return;
    }
    if (n <= 0 || !peer.reader.Feed(std::string_view(bytes, n))) {
      Close(peer);
      return;
    }
    while (std::optional<watch::Message> message = peer.reader.Next()) {
      Handle(peer, *message);
      if (peer.fd < 0) return;
    }
    if (peer.reader.failed()) {
      Close(peer);
      return;
    }
  }
  ioArrived = 1;  // the peer had more to say than one pass reads
}

void Monitor::Handle(Peer& peer, const watch::Message& message) {
  using watch::Type;
  if (peer.state == PeerState::kClosing) return;
  if (peer.state == PeerState::kHandshake) {
    if (message.type != Type::kHello) {
      Close(peer);
      return;
    }
    Greet(peer, watch::HelloMode(message), watch::HelloVersion(message));
    return;
  }
  switch (message.type) {
    case Type::kKey:
      if (peer.id != steerer_ || peer.inShell) return;
      if (keys_.size() >= limits_.keyQueue) keys_.pop_front();
      keys_.push_back(watch::KeyOf(message));
      return;
    case Type::kShellDone:
      peer.inShell = false;
      return;
    case Type::kDetach:
      Close(peer);
      return;
    default:
      Close(peer);  // a second hello
      return;
  }
}

void Monitor::Greet(Peer& peer, watch::Mode mode, unsigned char version) {
  using watch::Type;
  if (version != watch::kVersion) {
    Queue(peer, watch::EncodeText(Type::kRefused,
                                  "this door speaks protocol version " +
                                      std::to_string(watch::kVersion)));
    peer.state = PeerState::kClosing;
    return;
  }
  if (mode == watch::Mode::kStatus) {
    watch::CallStatus status = view_.Status();
    status.pid = std::to_string(getpid());
    status.watched = Watchers();
    Queue(peer, watch::EncodeStatus(status));
    peer.state = PeerState::kClosing;
    return;
  }
  if (mode == watch::Mode::kSteer && steerer_ != 0) {
    Queue(peer, watch::EncodeText(
                    Type::kRefused,
                    "another sysop is steering this call; watch it with "
                    "--read-only"));
    peer.state = PeerState::kClosing;
    return;
  }
  if (mode == watch::Mode::kSteer) steerer_ = peer.id;
  peer.mode = mode;
  peer.state = PeerState::kWatching;
  ++watchers_;
  peer.last = FrameOf(console_.screen());
  Queue(peer, watch::EncodeHello(mode) + watch::EncodePicture(peer.last));
}

void Monitor::Queue(Peer& peer, const std::string& bytes) {
  peer.out += bytes;
  Write(peer);
}

void Monitor::Write(Peer& peer) {
  while (!peer.out.empty()) {
    ssize_t n = send(peer.fd, peer.out.data(), peer.out.size(),
                     MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      peer.out.erase(0, n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    Close(peer);
    return;
  }
  if (peer.out.empty() && peer.state == PeerState::kClosing) {
    Close(peer);
    return;
  }
  if (peer.out.empty() && peer.behind) {
    // Caught up: the whole screen as it is now.
    peer.behind = false;
    peer.last = FrameOf(console_.screen());
    Queue(peer, watch::EncodePicture(peer.last));
    return;
  }
  bool wantsOut = !peer.out.empty();
  if (wantsOut != peer.wantsOut) Watch(peer, wantsOut);
}

void Monitor::Watch(Peer& peer, bool out) {
  struct epoll_event event {};
  event.events = static_cast<uint32_t>((peer.paused ? 0u : EPOLLIN) |
                                       (out ? EPOLLOUT : 0u));
  event.data.u64 = static_cast<uint64_t>(peer.id);
  epoll_ctl(epoll_, EPOLL_CTL_MOD, peer.fd, &event);
  peer.wantsOut = out;
}

void Monitor::Close(Peer& peer) {
  if (peer.fd < 0) return;
  epoll_ctl(epoll_, EPOLL_CTL_DEL, peer.fd, nullptr);
  close(peer.fd);
  peer.fd = -1;
  if (peer.state == PeerState::kWatching) --watchers_;
  if (peer.id == steerer_) {
    steerer_ = 0;
    // A chat this watcher opened ends as its own end key ends it.
    if (chatAt_ == peer.id && view_.InChat()) keys_.push_back(Key{27, 0});
  }
  if (chatAt_ == peer.id) chatAt_ = kLocal;
  if (listenerPaused_) {
    struct epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = kListenerTag;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &event);
    listenerPaused_ = false;
    ioArrived = 1;
  }
}

void Monitor::Reap() {
  std::erase_if(peers_, [](const auto& p) { return p->fd < 0; });
}

Monitor::Peer* Monitor::Find(int id) {
  for (auto& peer : peers_) {
    if (peer->id == id) return peer.get();
  }
  return nullptr;
}

std::string Monitor::Watchers() const {
  if (watchers_ == 0) return "no";
  int readOnly = watchers_ - (steerer_ != 0 ? 1 : 0);
  std::string text = steerer_ != 0 ? "steered" : "";
  if (readOnly > 0) {
    if (!text.empty()) text += "+";
    text += std::to_string(readOnly) + " read-only";
  }
  return text;
}

void Monitor::Show() {
  if (watchers_ == 0) return;
  Frame next = FrameOf(console_.screen());
  for (auto& peer : peers_) {
    if (peer->fd < 0 || peer->state != PeerState::kWatching) continue;
    if (peer->behind) continue;
    if (peer->out.size() > limits_.highWater) {
      // It stopped reading: no more diffs until it has taken what it has.
      peer->behind = true;
      continue;
    }
    // A cursor that moved (or showed or hid) is a change too.
    if (peer->last == next) continue;
    Queue(*peer, watch::EncodeChanges(peer->last, next));
    peer->last = next;
  }
  Reap();
}

void Monitor::Repaint() {
  for (auto& peer : peers_) {
    if (peer->fd < 0 || peer->state != PeerState::kWatching) continue;
    if (peer->out.size() > limits_.highWater) {
      peer->behind = true;
      continue;
    }
    peer->last = FrameOf(console_.screen());
    Queue(*peer, watch::EncodePicture(peer->last));
  }
  Reap();
}

std::optional<Key> Monitor::NextKey(int* source) {
  if (keys_.empty() || keysThisPass_ >= limits_.keysPerPass) {
    return std::nullopt;
  }
  ++keysThisPass_;
  Key key = keys_.front();
  keys_.pop_front();
  *source = steerer_;
  if (keys_.size() <= limits_.keyQueue / 2) ResumeSteerer();
  return key;
}

void Monitor::ResumeSteerer() {
  if (Peer* peer = Find(steerer_)) Resume(*peer);
}

void Monitor::Resume(Peer& peer) {
  if (peer.fd < 0 || !peer.paused) return;
  peer.paused = false;
  Watch(peer, peer.wantsOut);
  ioArrived = 1;  // what it sent meanwhile is read next pass
}

void Monitor::NoteKeySource(Key key, int source) {
  if (key.ch != 0) return;
  if (key.scan == scan::kF7) chatAt_ = source;
  if (key.scan == scan::kF10) shellAt_ = source;
}

bool Monitor::ShellAtWatcher() const {
  if (shellAt_ == kLocal) return false;
  for (const auto& peer : peers_) {
    if (peer->id == shellAt_ && peer->fd >= 0) return true;
  }
  return false;
}

bool Monitor::StartWatcherShell() {
  Peer* peer = Find(shellAt_);
  if (peer == nullptr || peer->fd < 0) return false;
  peer->inShell = true;
  Resume(*peer);  // its shell's end must be heard, whatever keys wait
  Queue(*peer, watch::Encode(watch::Type::kShellStart));
  return peer->fd >= 0;
}

bool Monitor::WatcherShellRunning() const {
  for (const auto& peer : peers_) {
    if (peer->id == shellAt_ && peer->fd >= 0) return peer->inShell;
  }
  return false;
}

void Monitor::CallEnded(const std::string& how) {
  for (auto& peer : peers_) {
    if (peer->fd < 0) continue;
    if (peer->state == PeerState::kWatching) {
      // The last words go out if the socket has room; nobody waits here.
      peer->out += watch::EncodeText(watch::Type::kCallEnded, how);
      peer->state = PeerState::kClosing;
      Write(*peer);
    }
    if (peer->fd >= 0) Close(*peer);
  }
  Reap();
  if (socket_) {
    socket_->Remove();
    listener_ = -1;
    // The door's own socket is gone; so go those whose doors have.
    watch::SweepSockets(socket_->dir());
  }
}

}  // namespace tresk
