#include "utility/door_survey.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "formats/text.h"
#include "watch/runtime_dir.h"

namespace tresk {

namespace {

long long NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

struct Asking {
  DoorFound* door;
  int fd;
  watch::MessageReader reader{watch::Reader::kWatcher};
};

void Collect(std::vector<Asking>& asking, int milliseconds) {
  long long deadline = NowMs() + milliseconds;
  for (;;) {
    std::vector<struct pollfd> fds;
    std::vector<Asking*> open;
    for (Asking& a : asking) {
      if (a.fd < 0) continue;
      fds.push_back({a.fd, POLLIN, 0});
      open.push_back(&a);
    }
    long long left = deadline - NowMs();
    if (fds.empty() || left <= 0) break;
    if (poll(fds.data(), fds.size(), static_cast<int>(left)) < 0 &&
        errno != EINTR)
      break;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Asking& a = *open[i];
      char bytes[4096];
      ssize_t n = recv(a.fd, bytes, sizeof bytes, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      bool done = n <= 0 || !a.reader.Feed(std::string_view(bytes, n));
      if (std::optional<watch::Message> m = a.reader.Next()) {
        if (m->type == watch::Type::kStatus) {
          a.door->answered = true;
          a.door->status = watch::StatusOf(*m);
        }
        done = true;
      }
      if (done || a.reader.failed()) {
        close(a.fd);
        a.fd = -1;
      }
    }
  }
  for (Asking& a : asking) {
    if (a.fd >= 0) close(a.fd);
  }
}

std::string Shown(const std::string& text) { return text.empty() ? "-" : text; }

}  // namespace

std::vector<std::string> SurveyDirs(const std::string& runtimeDir,
                                    std::ostream& err) {
  watch::RuntimeEnv env = watch::RuntimeEnv::FromProcess();
  std::vector<std::string> candidates;
  if (!runtimeDir.empty()) {
    candidates.push_back(runtimeDir);
  } else {
    candidates = watch::WatcherCandidates(env);
  }
  std::vector<std::string> dirs;
  for (const std::string& dir : candidates) {
    std::string why = watch::CheckRuntimeDir(dir, env.uid, env.uid == 0);
    if (why == "missing") continue;
    if (!why.empty()) {
      err << "tresked: runtime directory " << dir << ": " << why
          << "; skipped\n";
      continue;
    }
    dirs.push_back(dir);
  }
  return dirs;
}

int ConnectToDoor(const std::string& path, int milliseconds) {
  int fd = watch::ConnectTo(path, milliseconds);
  if (fd < 0) return -1;
  uid_t me = geteuid();
  long peer = watch::PeerUid(fd);
  if (me != 0 && !watch::PeerMayWatch(peer, me)) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

std::vector<DoorFound> SurveyDoors(const std::vector<std::string>& dirs,
                                   int milliseconds) {
  std::vector<DoorFound> doors;
  for (const std::string& dir : dirs) {
    for (const watch::NodeSocket& socket : watch::ListSockets(dir)) {
      if (!watch::RemoveIfStale(socket, true))
        doors.push_back(DoorFound{socket, false, {}});
    }
  }
  std::vector<Asking> asking;
  asking.reserve(doors.size());
  std::string hello = watch::EncodeHello(watch::Mode::kStatus);
  for (DoorFound& door : doors) {
    int fd = ConnectToDoor(door.socket.path, 100);
    if (fd >= 0 && send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) !=
                       static_cast<ssize_t>(hello.size())) {
      close(fd);
      fd = -1;
    }
    asking.push_back({&door, fd});
  }
  Collect(asking, milliseconds);
  return doors;
}

int ListNodes(const std::string& runtimeDir, bool tab, std::ostream& out,
              std::ostream& err) {
  std::vector<DoorFound> doors = SurveyDoors(SurveyDirs(runtimeDir, err));
  std::vector<std::vector<std::string>> rows = {
      {"PID", "NODE", "DROP FILE", "CALLER", "LOCATION", "LEFT", "WHERE",
       "TIME", "LINE", "WATCHED"}};
  for (const DoorFound& door : doors) {
    const watch::CallStatus& s = door.status;
    if (!door.answered) {
      rows.push_back({std::to_string(door.socket.pid), "-", "-", "-", "-", "-",
                      "not answering", "-", "-", "-"});
      continue;
    }
    rows.push_back({s.pid, Shown(s.nodeDir), Shown(s.dropFile), Shown(s.caller),
                    Shown(s.location), Shown(s.minutesLeft), Shown(s.where),
                    Shown(s.duration), Shown(s.lineKind), Shown(s.watched)});
  }
  std::vector<size_t> widths(rows[0].size(), 0);
  for (auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      // Fields come from the door: no control byte may drive the
      // terminal, nor a tab or line end split a line.
      row[i] = TerminalSafe(row[i]);
      widths[i] = std::max(widths[i], row[i].size());
    }
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      if (tab) {
        line += row[i];
        if (i + 1 < row.size()) line += '\t';
      } else {
        line += row[i];
        if (i + 1 < row.size())
          line += std::string(widths[i] - row[i].size() + 2, ' ');
      }
    }
    out << line << '\n';
  }
  out.flush();
  return 0;
}

}  // namespace tresk
