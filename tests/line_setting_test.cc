// A port's line that its setting names and that cannot be opened: the
// reason names the setting as the sysop wrote it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/dos_error.h"
#include "platform/line.h"

namespace tresk {
namespace {

TEST(LineSettingTest, AReasonNamesTheSettingOfTheLine) {
  ASSERT_LT(fcntl(97, F_GETFD), 0) << "descriptor 97 must not be open";
  struct Case {
    const char* variable;
    const char* value;
    bool relaxed;
    const char* port;
    std::string reason;
  } cases[] = {
      {"TRESK_COM1", "telent:6", false, "1",
       "TRESK_COM1=telent:6: No such file or directory"},
      {"TRESK_COM2", "fd:x", false, "2",
       "TRESK_COM2=fd:x: no descriptor number"},
      {"TRESK_COM2", "fd:97", false, "2",
       "TRESK_COM2=fd:97: Bad file descriptor"},
      {"TRESK_COM", "telnet", true, "97",
       "TRESK_COM=telnet (telnet:97): Bad file descriptor"},
  };
  for (const Case& c : cases) {
    setenv(c.variable, c.value, 1);
    std::string reason;
    try {
      NewEnvironmentLineOpener("", c.relaxed)->Open(c.port, "19200");
    } catch (const DosError& error) {
      reason = error.detail;
    }
    unsetenv(c.variable);
    EXPECT_EQ(reason, c.reason) << c.variable << "=" << c.value;
  }
}

}  // namespace
}  // namespace tresk
