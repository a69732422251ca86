#include "console/deferred_console.h"

#include "console/terminal_console.h"

namespace tresk {

void DeferredConsole::Choose(bool remoteCall) {
  if (console_) return;
  console_ = open_(remoteCall);
  if (!console_) console_ = NewHeadlessConsole();
  console_->screen() = pending_;
}

}  // namespace tresk
