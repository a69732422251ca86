#ifndef TRESK_MONITOR_MONITOR_H_
#define TRESK_MONITOR_MONITOR_H_

// The door's end of watching: a listening socket in the runtime directory
// and the watchers connected to it, all in one epoll descriptor that the
// door's waits sleep on. Nothing runs unless the kernel reports activity
// on one of them (SIGIO sets a flag), so a door nobody watches makes no
// system call of the monitor's between its waits.

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/sysop_console.h"
#include "monitor/call_view.h"
#include "platform/screen_renderer.h"
#include "watch/door_socket.h"
#include "watch/protocol.h"

namespace tresk {

class Monitor {
 public:
  // Where the last key handed out came from.
  static constexpr int kLocal = 0;

  struct Limits {
    size_t peers = 32;             // connections at once
    size_t highWater = 16 * 1024;  // a watcher behind this gets no diffs
    size_t keyQueue = 256;         // watcher keys not yet taken
    // Watcher keys handed out between two waits of the door, so that a
    // flood of them leaves the caller's line served in every pass.
    int keysPerPass = 16;
  };

  // Listens at `socketPath` (a name of watch::NewSocketName in a runtime
  // directory of user `owner`) for the door whose sysop's screen `console`
  // shows. Without a socket (`socketPath` empty, or it cannot be bound)
  // the monitor is there and nobody can watch.
  Monitor(const std::string& socketPath, uid_t owner, SysopConsole& console,
          CallView& view, Limits limits);
  Monitor(const std::string& socketPath, uid_t owner, SysopConsole& console,
          CallView& view)
      : Monitor(socketPath, owner, console, view, Limits{}) {}
  // Listens only when ListenIfDue() is first called, at the path `later`
  // gives then ("" for none): the runtime directory's work and the socket
  // wait until the caller has the first screen. WaitFd() is there from the
  // start, for the waits and a shell to sleep on; nothing makes it readable
  // before the listener is in it.
  using SocketPathSource = std::function<std::string()>;
  Monitor(SocketPathSource later, uid_t owner, SysopConsole& console,
          CallView& view);
  // Removes the socket (and its lock).
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  bool listening() const { return listener_ >= 0; }
  // Sets up the listener of a monitor made to listen later, once; nothing
  // for any other.
  void ListenIfDue();
  // The descriptor to sleep on: readable when the monitor has work. -1
  // when nobody can watch.
  int WaitFd() const { return listener_ >= 0 || later_ ? epoll_ : -1; }
  // Activity was reported since the last Service().
  bool Signalled() const;
  // Accepts, reads and writes whatever is ready, without blocking.
  void Service();

  // The screen changed: every watcher gets the changes.
  void Show();
  bool watched() const { return watchers_ > 0; }
  // Every watcher is sent the whole screen again.
  void Repaint();

  // The next key from the steering watcher, if any; `source` is the
  // watcher's id.
  std::optional<Key> NextKey(int* source);
  bool KeysQueued() const { return !keys_.empty(); }
  // The door waits again: the steering watcher's keys may come on.
  void NewPass() { keysThisPass_ = 0; }
  // The door handed out a key from `source`: an F7 or F10 of it makes it
  // the place where that chat or shell runs.
  void NoteKeySource(Key key, int source);

  // The shell of F10: true when it is to run on a watcher's terminal.
  bool ShellAtWatcher() const;
  // Tells that watcher to run its shell; false when it has gone.
  bool StartWatcherShell();
  // The watcher's shell is still running (the watcher is there).
  bool WatcherShellRunning() const;
  void ShellReturned() { shellAt_ = kLocal; }

  // The call is over: watchers are told how, the socket goes away, and
  // the sockets of doors that have gone are removed (off the caller's
  // path: the call is over).
  void CallEnded(const std::string& how);

 private:
  enum class PeerState { kHandshake, kWatching, kClosing };
  struct Peer {
    int id;
    int fd;
    PeerState state = PeerState::kHandshake;
    watch::Mode mode = watch::Mode::kStatus;
    watch::MessageReader reader{watch::Reader::kDoor};
    std::string out;
    Frame last{};
    bool behind = false;
    bool inShell = false;
    bool wantsOut = false;
    bool paused = false;  // not read until its keys have been taken
  };

  bool StartEpoll();
  void Listen(const std::string& socketPath);
  void Accept();
  void AcceptOne(int fd);
  void Read(Peer& peer);
  void Handle(Peer& peer, const watch::Message& message);
  void Greet(Peer& peer, watch::Mode mode, unsigned char version);
  void Queue(Peer& peer, const std::string& bytes);
  void Write(Peer& peer);
  void Close(Peer& peer);
  void Reap();
  void Watch(Peer& peer, bool out);
  void ResumeSteerer();
  void Resume(Peer& peer);
  Peer* Find(int id);
  std::string Watchers() const;

  SocketPathSource later_;  // until ListenIfDue() has called it
  std::unique_ptr<watch::DoorSocket> socket_;
  uid_t owner_;
  SysopConsole& console_;  // its screen() is the one the watchers see
  CallView& view_;
  Limits limits_;
  int listener_ = -1;
  int epoll_ = -1;
  int reserve_ = -1;  // spent to refuse a connection at EMFILE
  bool listenerPaused_ = false;
  std::vector<std::unique_ptr<Peer>> peers_;
  int nextId_ = 1;
  int watchers_ = 0;
  int steerer_ = 0;  // the steering watcher's id, 0 for none
  std::deque<Key> keys_;
  int keysThisPass_ = 0;
  int chatAt_ = kLocal;
  int shellAt_ = kLocal;
};

}  // namespace tresk

#endif  // TRESK_MONITOR_MONITOR_H_
