// The door's command line: options before the tail, and the settings of
// the caller's terminal.

#include "door/door_options.h"

#include <gtest/gtest.h>

namespace tresk {
namespace {

using Args = std::vector<std::string>;

TEST(DoorOptionsTest, OptionsComeBeforeTheTail) {
  struct Case {
    Args args;
    DoorArguments::Action action;
    std::string dropFile, line;
    Args tail;
  };
  const Case cases[] = {
      {{}, DoorArguments::kCall, "", "", {}},
      {{"LOCAL"}, DoorArguments::kCall, "", "", {"LOCAL"}},
      {{"--dropfile", "/bbs/node1", "--line", "tcp:127.0.0.1:2000"},
       DoorArguments::kCall,
       "/bbs/node1",
       "tcp:127.0.0.1:2000",
       {}},
      {{"--line=stdio", "LOCAL"}, DoorArguments::kCall, "", "stdio", {"LOCAL"}},
      // The tail is read as always, options and all, once it has begun.
      {{"local", "--line", "stdio"},
       DoorArguments::kCall,
       "",
       "",
       {"local", "--line", "stdio"}},
      {{"--", "--LOCAL"}, DoorArguments::kCall, "", "", {"--LOCAL"}},
      {{"--help"}, DoorArguments::kHelp, "", "", {}},
      {{"--version"}, DoorArguments::kVersion, "", "", {}},
      {{"--line"}, DoorArguments::kBadUsage, "", "", {}},
      {{"--dropfile="}, DoorArguments::kBadUsage, "", "", {}},
      {{"--lines", "x"}, DoorArguments::kBadUsage, "", "", {}},
      {{"--help", "LOCAL"}, DoorArguments::kBadUsage, "", "", {}},
  };
  for (const Case& c : cases) {
    DoorArguments parsed = ParseDoorArguments(c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(parsed.action, c.action) << shown;
    EXPECT_EQ(parsed.dropFile, c.dropFile) << shown;
    EXPECT_EQ(parsed.line, c.line) << shown;
    EXPECT_EQ(parsed.tail, c.tail) << shown;
    EXPECT_EQ(parsed.problem.empty(), c.action != DoorArguments::kBadUsage)
        << shown;
  }
}

TEST(DoorOptionsTest, UnknownTerminalSettingsAreTheDefaults) {
  struct Case {
    const char* terminal;
    const char* charset;
    bool modern, utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, false, false},
      {"modern", "utf8", true, true},
      {"classic", "cp437", false, false},
      {"MODERN", "UTF-8", false, false},
      {"", "", false, false},
  };
  for (const Case& c : cases) {
    CallerTerminal t = CallerTerminalFromSettings(c.terminal, c.charset);
    EXPECT_EQ(t.modern, c.modern);
    EXPECT_EQ(t.utf8, c.utf8);
  }
}

}  // namespace
}  // namespace tresk
