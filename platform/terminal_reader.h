#ifndef TRESK_PLATFORM_TERMINAL_READER_H_
#define TRESK_PLATFORM_TERMINAL_READER_H_

// Output written to a pseudo-terminal that a host reads and relays: the
// terminal tells the writer nothing of what is still unread, and a host
// may stop relaying the moment the program exits. Each read that leaves
// little unread wakes the writer's side, which an edge-triggered epoll
// sees.

namespace tresk {

// An edge-triggered epoll descriptor that turns readable each time the
// reader of the terminal `fd` reads, its registration's own event already
// taken; -1 when it cannot be made.
int NewReaderWatch(int fd);

class TerminalReaderWatch {
 public:
  // Starts watching `fd` for its reader's reads; a descriptor that is no
  // pseudo-terminal is not watched.
  explicit TerminalReaderWatch(int fd);
  ~TerminalReaderWatch();
  TerminalReaderWatch(const TerminalReaderWatch&) = delete;
  TerminalReaderWatch& operator=(const TerminalReaderWatch&) = delete;

  // Waits, at most `maxMilliseconds`, until the reader has read what was
  // written since the watch began and then read nothing more for 30 ms.
  void WaitUntilRead(int maxMilliseconds);

 private:
  int watch_ = -1;
};

}  // namespace tresk

#endif  // TRESK_PLATFORM_TERMINAL_READER_H_
