/*
 * Opens the real console once and hands it the screen drawn so far.
 */
#include "console/deferred_console.h"

namespace tresk {

void DeferredConsole::Choose(bool remoteCall) {
  if (console_) return;
  console_ = open_(remoteCall);
  console_->screen() = pending_;
}

}  // namespace tresk
