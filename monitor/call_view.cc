/*
 * Builds a snapshot of the call from the attached door each time it is asked. The monitor adds the
 * process id and the watchers to it for a status request, and asks InChat() when a steering
 * watcher leaves.
 */
#include "monitor/call_view.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace tresk {

namespace {

// Joins without tidying: "../x" in "/bbs" gives "/bbs/../x". A relative path comes back unchanged
// if the working directory cannot be read.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return path;
  return std::string(here) + "/" + path;
}

// What kind of line the door was given for COM`port`.
std::string LineKind(const Door& door) {
  if (door.caller.localMode) return "local";
  const std::string& name = door.output.lineName;
  if (name.empty()) return "none";
  if (name.rfind("telnet:", 0) == 0) return "telnet";
  if (name.rfind("fd:", 0) == 0) return "descriptor";
  if (name.rfind("tcp:", 0) == 0) return "tcp " + name.substr(4);
  if (name == "stdio") return "stdio";
  // "/dev/ttyS0" is serial, but "/dev/ttyUSB0" lacks this prefix and falls through to terminal.
  if (name.rfind("/dev/ttyS", 0) == 0) return "serial " + name;
  return "terminal " + name;
}

bool Running(const Door& door, HotKey key) {
  return door.sysop.hotKeys.running[static_cast<int>(key)];
}

// When more than one is running, the first match wins: a shell hides a chat.
std::string Where(const Door& door) {
  if (Running(door, HotKey::kShell)) return "shell";
  if (Running(door, HotKey::kChat)) return "chat";
  if (Running(door, HotKey::kLockOut)) return "lock-out";
  return door.activity;
}

// Minutes do not roll over into hours: 3725.9 seconds give "62:05". A negative time gives "0:00".
std::string Duration(double seconds) {
  long total = seconds < 0 ? 0 : static_cast<long>(seconds);
  std::string s = std::to_string(total % 60);
  if (s.size() < 2) s = "0" + s;
  return std::to_string(total / 60) + ":" + s;
}

}  // namespace

watch::CallStatus CallView::Status() const {
  watch::CallStatus status;
  char here[4096];
  status.nodeDir = getcwd(here, sizeof here) != nullptr ? here : "?";
  if (door_ == nullptr) {
    status.where = "start";
    return status;
  }
  Door& door = *door_;
  if (!door.caller.dropFile.empty()) {
    status.dropFile = Absolute(door.caller.dropFile);
  }
  status.caller = door.caller.callerName;
  status.location = door.caller.callerLocation;
  // The same floor as the status line's count, from a const door.
  double now = door.time.clock.SecondsOfDay();
  // Floor, not a plain cast: 30 seconds past the end gives -1, where a cast would give 0.
  status.minutesLeft = std::to_string(
      static_cast<long long>(std::floor((door.time.end - now) / 60)));
  status.where = Where(door);
  status.duration = Duration(now - door.time.start);
  status.lineKind = LineKind(door);
  return status;
}

bool CallView::InChat() const {
  return door_ != nullptr && Running(*door_, HotKey::kChat);
}

}  // namespace tresk
