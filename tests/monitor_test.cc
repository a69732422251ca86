// The door's side of watching, in-process: a watcher on a real socket, the
// screen changed by hand.

#include "monitor/monitor.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "monitor/call_view.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_board.h"
#include "watch/node_sockets.h"
#include "watch/protocol.h"

namespace tresk::testing {
namespace {

// A watcher connected to `monitor`, reading what the door sends.
class Watcher {
 public:
  Watcher(Monitor& monitor, const std::string& path) : monitor_(monitor) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s",
                  path.c_str());
    EXPECT_EQ(connect(fd_, reinterpret_cast<struct sockaddr*>(&address),
                      sizeof address),
              0);
  }
  ~Watcher() { close(fd_); }

  void Send(const std::string& bytes) {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    monitor_.Service();
  }

  // The next message the door sent, if one comes within a short while.
  std::optional<watch::Message> Next() {
    for (int tries = 0; tries < 20; ++tries) {
      if (std::optional<watch::Message> message = reader_.Next()) {
        return message;
      }
      monitor_.Service();
      struct pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char bytes[16384];
      ssize_t n = read(fd_, bytes, sizeof bytes);
      if (n > 0) reader_.Feed(std::string_view(bytes, n));
    }
    return std::nullopt;
  }

 private:
  Monitor& monitor_;
  int fd_ = -1;
  watch::MessageReader reader_{watch::Reader::kWatcher};
};

// The door's side of one call, with its socket in a private directory.
struct Door {
  TempDir dir;
  FakeClock clock{MorningOfTest()};
  FakeShell shell;
  FakeConsole console{clock, shell};
  CallView view;
  std::string path = dir.File(watch::NewSocketName(getpid()));
};

TEST(MonitorTest, AWatcherIsToldEveryChangeTheCursorsAlone) {
  Door door;
  FakeConsole& console = door.console;
  const std::string& path = door.path;
  Monitor monitor(path, geteuid(), console, door.view);
  ASSERT_TRUE(monitor.listening());
  Watcher watcher(monitor, path);
  watcher.Send(watch::EncodeHello(watch::Mode::kReadOnly));
  std::optional<watch::Message> hello = watcher.Next();
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->type, watch::Type::kHello);
  std::optional<watch::Message> picture = watcher.Next();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->type, watch::Type::kPicture);

  // A cell and the cursor, then the cursor alone, then its visibility.
  console.screen().Write("a");
  monitor.Show();
  std::optional<watch::Message> cell = watcher.Next();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->type, watch::Type::kDiff);
  console.screen().Locate(5, 10);
  monitor.Show();
  std::optional<watch::Message> moved = watcher.Next();
  ASSERT_TRUE(moved) << "a cursor that moved alone is a change";
  EXPECT_EQ(moved->type, watch::Type::kDiff);
  console.screen().ShowCursor(false);
  monitor.Show();
  EXPECT_TRUE(watcher.Next()) << "a cursor hidden is a change";
  // Nothing changed: nothing sent.
  monitor.Show();
  EXPECT_FALSE(watcher.Next());
}

// A steering watcher that sends faster than the door takes: a few keys
// each pass of the door's wait, none lost, in order, and the rest left in
// its socket meanwhile.
TEST(MonitorTest, ASteeringWatchersKeysComeAFewAPassAndNoneIsLost) {
  Door door;
  const std::string& path = door.path;
  Monitor::Limits limits;
  limits.keyQueue = 32;
  limits.keysPerPass = 4;
  Monitor monitor(path, geteuid(), door.console, door.view, limits);
  ASSERT_TRUE(monitor.listening());
  Watcher watcher(monitor, path);
  watcher.Send(watch::EncodeHello(watch::Mode::kSteer));
  ASSERT_TRUE(watcher.Next());  // hello
  ASSERT_TRUE(watcher.Next());  // picture
  std::string keys;
  constexpr int kKeys = 100;
  for (int i = 0; i < kKeys; ++i) {
    keys += watch::EncodeKey(Key{static_cast<unsigned char>('A' + i % 26), 0});
  }
  watcher.Send(keys);
  std::string taken;
  std::vector<int> perPass;
  for (int pass = 0; pass < 200 && taken.size() < kKeys; ++pass) {
    monitor.Service();
    int source = 0;
    int n = 0;
    while (std::optional<Key> key = monitor.NextKey(&source)) {
      taken += static_cast<char>(key->ch);
      ++n;
    }
    perPass.push_back(n);
    monitor.NewPass();
  }
  std::string sent;
  for (int i = 0; i < kKeys; ++i) sent += static_cast<char>('A' + i % 26);
  EXPECT_EQ(taken, sent);
  EXPECT_LE(*std::max_element(perPass.begin(), perPass.end()), 4);
}

}  // namespace
}  // namespace tresk::testing
