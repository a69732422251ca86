/*
 * Finds the running doors through their sockets, asks them for their status and prints the answers
 * as a table. SurveyDirs opens the runtime directories; SurveyDoors connects to the sockets in
 * them, sends each checked server one hello and lets Collect gather the replies under a shared
 * deadline; ListNodes turns the result into rows. ConnectAndCheck serves both the survey and
 * ConnectToDoor, so a later connection passes the same check. Skipped directories and sockets are
 * reported on the error stream and do not stop the listing.
 */
#include "utility/door_survey.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "formats/text.h"
#include "utility/text_table.h"
#include "watch/runtime_dir.h"

namespace tresk {

namespace {

// The monotonic clock keeps a change of the system time from stretching or cutting a wait. Two
// seconds and 345678901 nanoseconds give 2345.
long long NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// `door` points into the vector that SurveyDoors returns, so that vector must neither grow nor be
// sorted while these are in use. `fd` becomes -1 once closed, which takes the door out of the
// wait.
struct Asking {
  DoorFound* door;
  int fd;
  watch::MessageReader reader{watch::Reader::kWatcher};
};

// Waits for all the doors at once: with 1000 and five silent doors the wait is about one second in
// total. It closes the descriptors it is given; a door that sent no status in time keeps
// `answered` false.
void Collect(std::vector<Asking>& asking, int milliseconds) {
  long long deadline = NowMs() + milliseconds;
  for (;;) {
    // Rebuilt on each pass because doors drop out as they finish. `open[i]` is the door behind
    // `fds[i]`, so the two must be filled in step.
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
      // Hang-ups and errors show in `revents` without being asked for, so a door that goes away
      // also reaches recv and is closed below.
      if (fds[i].revents == 0) continue;
      Asking& a = *open[i];
      char bytes[4096];
      ssize_t n = recv(a.fd, bytes, sizeof bytes, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      // The test of `n` comes first: 0 means the door closed the connection, and a negative `n`
      // must not become the length of a string_view.
      bool done = n <= 0 || !a.reader.Feed(std::string_view(bytes, n));
      if (std::optional<watch::Message> m = a.reader.Next()) {
        if (m->type == watch::Type::kStatus) {
          a.door->answered = true;
          a.door->status = watch::StatusOf(*m);
        }
        // One whole message ends the exchange, whatever its type; one that is not a status leaves
        // the door unanswered.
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

std::vector<SurveyedDir> SurveyDirs(const watch::RuntimeEnv& env,
                                    const std::string& runtimeDir,
                                    std::ostream& err) {
  std::vector<watch::RuntimeCandidate> candidates =
      runtimeDir.empty() ? watch::WatcherCandidates(env)
                         : std::vector<watch::RuntimeCandidate>{
                               watch::NamedCandidate(runtimeDir, env.uid)};
  std::vector<SurveyedDir> dirs;
  for (const watch::RuntimeCandidate& candidate : candidates) {
    std::string why;
    std::optional<watch::RuntimeDir> dir =
        watch::OpenRuntimeDir(candidate.path, candidate.owner, why);
    if (dir) {
      // Shared because each DoorFound keeps its directory: ConnectToDoor needs it even when the
      // list of directories is gone.
      dirs.push_back(
          std::make_shared<const watch::RuntimeDir>(std::move(*dir)));
    } else if (why != "missing") {
      err << "tresked: runtime directory " << TerminalSafe(candidate.path)
          << ": " << why << "; skipped\n";
    }
  }
  err.flush();
  return dirs;
}

namespace {

// Connects to `door` and checks its server; `door.pid` and `door.seen`
// become what the kernel says of it. -1 when nothing listens or the
// server fails its check (then with `why`).
int ConnectAndCheck(DoorFound& door, int milliseconds, std::string& why) {
  // An empty `why` beside -1 tells the caller that the connect failed rather than the check, so
  // text from an earlier call must go.
  why.clear();
  int fd = watch::ConnectIn(*door.dir, door.socket.name, milliseconds);
  if (fd < 0) return -1;
  pid_t seen = 0;
  why = watch::CheckServer(fd, *door.dir, door.socket, &seen);
  if (!why.empty()) {
    close(fd);
    return -1;
  }
  door.seen = seen > 0;
  door.pid = door.seen ? seen : door.socket.pid;
  return fd;
}

}  // namespace

int ConnectToDoor(const DoorFound& door, int milliseconds, std::string& why) {
  DoorFound again = door;
  int fd = ConnectAndCheck(again, milliseconds, why);
  // Reads the `errno` left by the failed connect; a call put in between could overwrite it.
  if (fd < 0 && why.empty()) why = std::strerror(errno);
  if (fd >= 0 && (again.seen != door.seen || again.pid != door.pid)) {
    why = "served by another process now";
    close(fd);
    return -1;
  }
  return fd;
}

std::vector<DoorFound> SurveyDoors(const std::vector<SurveyedDir>& dirs,
                                   std::ostream& err, int milliseconds) {
  std::vector<DoorFound> doors;
  std::vector<int> fds;
  for (const SurveyedDir& dir : dirs) {
    for (const watch::NodeSocket& socket : watch::SweepSockets(*dir)) {
      DoorFound door{dir, socket, socket.pid, false, false, {}};
      std::string why;
      // A failed connect leaves `why` empty: the door is still listed, with -1 in `fds`, and shows
      // as not answering.
      int fd = ConnectAndCheck(door, 100, why);
      if (!why.empty()) {
        // A server that fails its check is never sent a byte, nor
        // listed; its socket stays (it may be another's live door).
        err << "tresked: runtime directory " << TerminalSafe(dir->path())
            << ": " << TerminalSafe(socket.name) << ": " << why
            << "; skipped\n";
        continue;
      }
      doors.push_back(std::move(door));
      fds.push_back(fd);
    }
  }
  err.flush();
  std::vector<Asking> asking;
  asking.reserve(doors.size());
  std::string hello = watch::EncodeHello(watch::Mode::kStatus);
  // Pointers into `doors` are taken only now that it has its final size; a later push_back could
  // move the elements.
  for (size_t i = 0; i < doors.size(); ++i) {
    int fd = fds[i];
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE, which would by
    // default end the process. A short send counts as a failure too.
    if (fd >= 0 && send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) !=
                       static_cast<ssize_t>(hello.size())) {
      close(fd);
      fd = -1;
    }
    asking.push_back({&doors[i], fd});
  }
  Collect(asking, milliseconds);
  // Replaces whatever pid the door sent with the one found on connecting, and fills it in for
  // silent doors. The sort must follow Collect, which writes through pointers into this vector.
  for (DoorFound& door : doors) door.status.pid = std::to_string(door.pid);
  std::stable_sort(
      doors.begin(), doors.end(),
      [](const DoorFound& a, const DoorFound& b) { return a.pid < b.pid; });
  return doors;
}

int ListNodes(const watch::RuntimeEnv& env, const std::string& runtimeDir,
              bool tab, std::ostream& out, std::ostream& err) {
  return ListNodes(env, runtimeDir,
                   tab ? NodesLayout::kTab : NodesLayout::kFitted, out, err);
}

namespace {

// The kind of line alone ("serial" of "serial /dev/ttyS0").
std::string LineKindWord(const std::string& line) {
  // Without a blank, find gives npos and substr returns the whole text, so "-" stays "-".
  return line.substr(0, line.find(' '));
}

}  // namespace

int ListNodes(const watch::RuntimeEnv& env, const std::string& runtimeDir,
              NodesLayout layout, std::ostream& out, std::ostream& err) {
  std::vector<DoorFound> doors =
      SurveyDoors(SurveyDirs(env, runtimeDir, err), err);
  bool fitted = layout == NodesLayout::kFitted;
  // The fitted table: the node directory keeps its end, the caller the
  // start of the name; the drop file, the location and who watches are
  // left to --wide.
  std::vector<TableColumn> columns =
      fitted ? std::vector<TableColumn>{{"PID"},        {"NODE", 12, true},
                                        {"CALLER", 10}, {"LEFT"},
                                        {"WHERE", 8},   {"TIME"},
                                        {"LINE", 6}}
             : std::vector<TableColumn>{
                   {"PID"},  {"NODE"},  {"DROP FILE"}, {"CALLER"}, {"LOCATION"},
                   {"LEFT"}, {"WHERE"}, {"TIME"},      {"LINE"},   {"WATCHED"}};
  std::vector<std::vector<std::string>> rows;
  for (const DoorFound& door : doors) {
    const watch::CallStatus& s = door.status;
    std::vector<std::string> row;
    if (!door.answered) {
      // Both branches must give ten fields in the order of the wide columns, since the fitted row
      // is picked from them by index. "not answering" stands seventh, under WHERE.
      row = {std::to_string(door.pid), "-", "-", "-", "-", "-",
             "not answering",          "-", "-", "-"};
    } else {
      row = {s.pid,           Shown(s.nodeDir),  Shown(s.dropFile),
             Shown(s.caller), Shown(s.location), Shown(s.minutesLeft),
             Shown(s.where),  Shown(s.duration), Shown(s.lineKind),
             Shown(s.watched)};
    }
    // Fields come from the door: no control byte may drive the terminal,
    // nor a tab or line end split a line.
    for (std::string& field : row) field = TerminalSafe(field);
    if (fitted) {
      // PID, NODE, CALLER, LEFT, WHERE, TIME and the line's kind.
      row = {
          row[0], row[1], row[3], row[5], row[6], row[7], LineKindWord(row[8])};
    }
    rows.push_back(std::move(row));
  }
  if (layout == NodesLayout::kTab) {
    std::vector<std::string> header;
    for (const TableColumn& column : columns) header.push_back(column.header);
    rows.insert(rows.begin(), header);
    for (const auto& row : rows) {
      std::string line;
      for (size_t i = 0; i < row.size(); ++i) {
        line += row[i];
        if (i + 1 < row.size()) line += '\t';
      }
      out << line << '\n';
    }
  } else {
    // A width of 0 turns fitting off for the wide table. In the fitted one NODE, CALLER, WHERE and
    // LINE may first shrink to 12, 10, 8 and 6 bytes: with 5, 4 and 8 for PID, LEFT and TIME that
    // is 53 and six gaps of 2, 65 in all.
    for (const std::string& line :
         LaidOut(columns, rows, fitted ? kTerminalColumns : 0))
      out << line << '\n';
  }
  out.flush();
  return 0;
}

}  // namespace tresk
