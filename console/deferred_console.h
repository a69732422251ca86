#ifndef TRESK_CONSOLE_DEFERRED_CONSOLE_H_
#define TRESK_CONSOLE_DEFERRED_CONSOLE_H_

// The sysop's console, opened only once start-up knows what kind of call it
// runs: a pseudo-terminal that a host made for a remote call belongs to the
// caller, so which terminal the console takes depends on the drop file.

#include <functional>
#include <memory>

#include "door/sysop_console.h"

namespace tresk {

class DeferredConsole final : public SysopConsole {
 public:
  // `open` opens the console for a remote call (true) or a local one; it
  // always returns one (a console without a terminal at the least).
  using Opener = std::function<std::unique_ptr<SysopConsole>(bool remoteCall)>;
  explicit DeferredConsole(Opener open) : open_(std::move(open)) {}

  // Opens the console; the screen drawn so far goes over to it. Only the
  // first call counts. Any use but screen() before it (a call that failed
  // before its kind was known) opens the console of a remote call: a
  // host's terminal is never taken for a call that may be the caller's.
  void Choose(bool remoteCall);

  Screen& screen() override { return console_ ? console_->screen() : pending_; }
  void Flush() override { Chosen().Flush(); }
  std::optional<Key> PollKey() override { return Chosen().PollKey(); }
  int PollFd() const override { return console_ ? console_->PollFd() : -1; }
  int PendingKeyMilliseconds() const override {
    return console_ ? console_->PendingKeyMilliseconds() : -1;
  }
  int DrawFd() const override { return console_ ? console_->DrawFd() : -1; }
  void RunShell() override { Chosen().RunShell(); }
  // A console never opened has no terminal to give back.
  void Restore() override {
    if (console_) console_->Restore();
  }

 private:
  SysopConsole& Chosen() {
    if (!console_) Choose(true);
    return *console_;
  }

  Opener open_;
  std::unique_ptr<SysopConsole> console_;
  Screen pending_;
};

}  // namespace tresk

#endif  // TRESK_CONSOLE_DEFERRED_CONSOLE_H_
