// The door's command line: options before the tail, lines that name a
// line, and the settings of the caller's terminal.

#include "door/door_options.h"

#include <gtest/gtest.h>

namespace tresk {
namespace {

using Args = std::vector<std::string>;

TEST(DoorOptionsTest, OptionsComeBeforeTheTail) {
  // One command line and what must come of it. A refused line hands nothing on: dropFile, line and
  // tail are all empty, even when a good option stood before the mistake.
  struct Case {
    Args args;
    DoorArguments::Action action;
    std::string dropFile, line;
    Args tail;
  };
  // An option's value may be the next word or follow "=". After the first plain word, one with two
  // dashes is refused, while "-x" passes as part of the tail. Of the tcp lines, "tcp:h:99999"
  // fails because a port ends at 65535, and the brackets in "tcp:[::1]:23" keep the address's own
  // colons apart from the port's. A path such as /dev/ttyUSB0 has no such form to check and is
  // passed on unchanged.
  const Case cases[] = {
      {{}, DoorArguments::kCall, "", "", {}},
      {{"LOCAL"}, DoorArguments::kCall, "", "", {"LOCAL"}},
      {{"--dropfile", "/bbs/node1", "--line", "tcp:127.0.0.1:2000"},
       DoorArguments::kCall,
       "/bbs/node1",
       "tcp:127.0.0.1:2000",
       {}},
      {{"--line=stdio", "LOCAL"}, DoorArguments::kCall, "", "stdio", {"LOCAL"}},
      // An option after the tail is a mistake, never part of a call ...
      {{"local", "--line", "stdio"}, DoorArguments::kBadUsage, "", "", {}},
      {{"LOCAL", "x", "--dropf"}, DoorArguments::kBadUsage, "", "", {}},
      {{"--check", "LOCAL", "--"}, DoorArguments::kBadUsage, "", "", {}},
      // ... unless "--" ended the options: then every word is the tail.
      {{"--", "--LOCAL"}, DoorArguments::kCall, "", "", {"--LOCAL"}},
      {{"--line", "stdio", "--", "LOCAL", "--x"},
       DoorArguments::kCall,
       "",
       "stdio",
       {"LOCAL", "--x"}},
      {{"LOCAL", "-x"}, DoorArguments::kCall, "", "", {"LOCAL", "-x"}},
      // A --line that names no line of its kind.
      {{"--line", "fd:"}, DoorArguments::kBadUsage, "", "", {}},
      {{"--line=telnet:"}, DoorArguments::kBadUsage, "", "", {}},
      {{"--line", "telnet:x6"}, DoorArguments::kBadUsage, "", "", {}},
      {{"--line", "tcp:localhost"}, DoorArguments::kBadUsage, "", "", {}},
      {{"--line", "tcp:localhost:"}, DoorArguments::kBadUsage, "", "", {}},
      {{"--line", "tcp::2000"}, DoorArguments::kBadUsage, "", "", {}},
      {{"--line", "tcp:h:99999"}, DoorArguments::kBadUsage, "", "", {}},
      {{"--line", "fd:7"}, DoorArguments::kCall, "", "fd:7", {}},
      {{"--line", "tcp:[::1]:23"},
       DoorArguments::kCall,
       "",
       "tcp:[::1]:23",
       {}},
      {{"--line", "/dev/ttyUSB0"},
       DoorArguments::kCall,
       "",
       "/dev/ttyUSB0",
       {}},
      {{"--help"}, DoorArguments::kHelp, "", "", {}},
      {{"--version"}, DoorArguments::kVersion, "", "", {}},
      {{"--line"}, DoorArguments::kBadUsage, "", "", {}},
      {{"--dropfile="}, DoorArguments::kBadUsage, "", "", {}},
      {{"--lines", "x"}, DoorArguments::kBadUsage, "", "", {}},
      {{"--help", "LOCAL"}, DoorArguments::kBadUsage, "", "", {}},
  };
  for (const Case& c : cases) {
    DoorArguments parsed = ParseDoorArguments(c.args);
    // Puts each word in brackets, so that a failure shows where one argument ends and the next
    // begins.
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(parsed.action, c.action) << shown;
    EXPECT_EQ(parsed.dropFile, c.dropFile) << shown;
    EXPECT_EQ(parsed.line, c.line) << shown;
    EXPECT_EQ(parsed.tail, c.tail) << shown;
    // The problem text and the action must agree: there is a text exactly when the usage is bad.
    EXPECT_EQ(parsed.problem.empty(), c.action != DoorArguments::kBadUsage)
        << shown;
  }
}

// Values are compared letter for letter, so "MODERN" and "UTF-8" count as unknown, and a null
// pointer stands for a setting that is not there. Neither is an error.
TEST(DoorOptionsTest, UnknownTerminalSettingsAreTheDefaults) {
  struct Case {
    const char* terminal;
    const char* charset;
    const char* input;
    bool modern, utf8, decodes;
  };
  // With no input setting, the input follows the charset: "utf8" with a null input decodes. An
  // input setting of "utf8" turns decoding on by itself and leaves the sending side alone.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false, false, false},
      {"modern", "utf8", nullptr, true, true, true},
      {"classic", "cp437", "cp437", false, false, false},
      {"MODERN", "UTF-8", "UTF8", false, false, false},
      {"", "", "", false, false, false},
      // What the caller types is decoded, what is sent stays code page 437.
      {nullptr, nullptr, "utf8", false, false, true},
      {nullptr, "cp437", "utf8", false, false, true},
  };
  for (const Case& c : cases) {
    // All three parameters are C strings, so the compiler would not notice a swap. The order is
    // terminal, charset, input.
    CallerTerminal t =
        CallerTerminalFromSettings(c.terminal, c.charset, c.input);
    EXPECT_EQ(t.modern, c.modern);
    EXPECT_EQ(t.utf8, c.utf8);
    // Asked through the method, since the answer depends on both the charset and the input
    // setting.
    EXPECT_EQ(t.DecodesInput(), c.decodes);
  }
}

}  // namespace
}  // namespace tresk
