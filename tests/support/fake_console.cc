/*
 * Plays the sysop's side from a time-ordered queue of keys, which PollKey hands out once the fake
 * clock reaches them. NextEvent lets the waiter jump to the next key.
 */
#include "tests/support/fake_console.h"

namespace tresk {

void FakeConsole::Flush() {
  ++flushes_;
  // Only the latest 16 frames are kept, while flushes_ goes on counting.
  if (frames_.size() >= 16) frames_.pop_front();
  frames_.push_back(screen_);
}

std::optional<Key> FakeConsole::PollKey() {
  if (keys_.empty() || keys_.front().at > clock_.Elapsed()) return std::nullopt;
  Key key = keys_.front().key;
  keys_.pop_front();
  return key;
}

void FakeConsole::Press(Key key, int64_t at) {
  // Goes after keys of the same time, so text pressed at one moment keeps its order.
  auto it = keys_.begin();
  while (it != keys_.end() && it->at <= at) ++it;
  keys_.insert(it, Press_{at, key});
}

void FakeConsole::PressText(const std::string& text, int64_t at) {
  for (char c : text) Press(Key{static_cast<unsigned char>(c), 0}, at);
}

int64_t FakeConsole::NextEvent(int64_t now) const {
  for (const Press_& p : keys_) {
    if (p.at > now) return p.at;
  }
  return -1;
}

void FakeConsole::RunShell() {
  suspended_ = true;
  try {
    shell_.Run(-1);
  } catch (...) {
    // A shell that fails to start must not leave the console suspended.
    suspended_ = false;
    throw;
  }
  suspended_ = false;
}

}  // namespace tresk
