// Recorded calls: for a set of scripted calls covering every way a call
// ends, the bytes the caller received, every frame the sysop's console drew
// and every file left in the node directory, compared with a recording kept
// in tests/transcripts/. A change of structure must leave them all the same.
//
// To record again after a change that is meant to alter what a call does:
//   TRESK_RECORD_TRANSCRIPTS=1 build/tresk_tests
//   --gtest_filter='CallTranscript*'
// and read the difference in git before committing it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/game_fixture.h"

namespace tresk::testing {
namespace {

// Bytes as one readable line: printable ASCII as it is, the rest as \xNN,
// with a line break after each CR LF so that a screen reads as lines.
std::string Escaped(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
    if (c == '\n' && i > 0 && bytes[i - 1] == '\r') out += "\n";
  }
  return out;
}

// One row of a console frame: its text with the attribute before each run
// of cells that share one, as [AA].
std::string RowWithColours(const Screen& screen, int row) {
  std::string out;
  int attr = -1;
  for (int column = 1; column <= Screen::kColumns; ++column) {
    const Cell& cell = screen.At(row, column);
    if (cell.attr != attr) {
      char code[8];
      std::snprintf(code, sizeof code, "[%02X]", cell.attr);
      out += code;
      attr = cell.attr;
    }
    out += static_cast<char>(cell.ch);
  }
  return Escaped(out);
}

// Every frame the console drew, each as the rows that changed since the
// frame before it, and the cursor.
std::string ConsoleFrames(const std::deque<Screen>& frames) {
  std::ostringstream out;
  const Screen* last = nullptr;
  int n = 0;
  for (const Screen& frame : frames) {
    out << "-- frame " << ++n << " cursor " << frame.Row() << ","
        << frame.Column() << (frame.CursorVisible() ? "" : " hidden") << "\n";
    for (int row = 1; row <= Screen::kRows; ++row) {
      std::string text = RowWithColours(frame, row);
      if (last == nullptr || RowWithColours(*last, row) != text) {
        out << row << ": " << text << "\n";
      }
    }
    last = &frame;
  }
  return out.str();
}

// Every file in the node directory, by name, with its bytes.
std::string Files(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::ostringstream out;
  for (const std::string& name : names) {
    out << "-- file " << name << "\n" << Escaped(dir.Read(name)) << "\n";
  }
  return out.str();
}

std::string Transcript(GameCall& call, int status) {
  std::ostringstream out;
  out << "== status " << status << "\n";
  out << "== caller (" << call.fake.line->flushes << " writes)\n"
      << Escaped(call.Sent()) << "\n";
  out << "== console\n" << ConsoleFrames(call.fake.console.frames());
  out << "== files\n" << Files(call.dir);
  return out.str();
}

const Key kF2{0, scan::kF2};
const Key kF3{0, scan::kF3};
const Key kF7{0, scan::kF7};
const Key kF10{0, scan::kF10};
const Key kUp{0, scan::kUp};
const Key kEscape{27, 0};

// A closed box of another caller, combination 4 2 7 1.
const std::string kOthersBox = [] {
  std::string record = "Mary Jones";
  record.resize(30, ' ');
  std::string item = "A gold watch";
  item.resize(60, ' ');
  std::string rest = "4271";
  std::string full = record + item + rest;
  full.resize(175, ' ');
  return full;
}();

struct ScriptedCall {
  const char* name;
  std::function<std::vector<std::string>(GameCall&)> script;  // returns args
};

void PrintTo(const ScriptedCall& call, std::ostream* out) { *out << call.name; }

const ScriptedCall kCalls[] = {
    {"quit_in_colour",
     [](GameCall& c) {
       c.Type("G\r\rV\r\rI\r\rB\r\rQ\r");
       return std::vector<std::string>{};
     }},
    {"quit_plain",
     [](GameCall& c) {
       c.drop.graphics = "NG";
       c.Type("Q\r");
       return std::vector<std::string>{};
     }},
    {"losing_attempt",
     [](GameCall& c) {
       c.WriteDat("Y", "N", 5);
       c.Type("C;1;2;3\rN\rQ\r");
       return std::vector<std::string>{};
     }},
    {"win",
     [](GameCall& c) {
       c.WriteDat("Y", "N", 5);
       c.Type("C;1;1;1\rY\r12;34;56\r\r");
       return std::vector<std::string>{};
     }},
    {"alarm",
     [](GameCall& c) {
       c.WriteDat("Y", "N", 2);
       c.Type("C;1;1;1\rY\r2;2;2\rY\r\r");
       return std::vector<std::string>{};
     }},
    {"rent_and_list",
     [](GameCall& c) {
       c.drop.graphics = "NG";
       c.Type("S\rO\rGold bar\r3\r1\r4\r1\r\rS\r\rQ\rQ\r");
       return std::vector<std::string>{};
     }},
    {"crack_a_box",
     [](GameCall& c) {
       c.dir.Write("BOX.DAT", kOthersBox);
       c.Type("S\rC\r1\r0\r0\r0\r0\rP\r4\r2\r7\r1\r\rQ\rQ\r");
       return std::vector<std::string>{};
     }},
    {"chat",
     [](GameCall& c) {
       c.fake.console.Press(kF7, 1000);
       c.fake.console.PressText("Hello", 2000);
       c.Type("hi there\r", 3);
       c.fake.console.Press(kEscape, 4000);
       c.Type("\rQ\r", 5);
       return std::vector<std::string>{};
     }},
    {"shell",
     [](GameCall& c) {
       c.fake.console.Press(kF10, 1000);
       c.fake.shell.whileRunning = [&c] { c.fake.clock.Advance(30000); };
       c.Type("Q\r", 40);
       return std::vector<std::string>{};
     }},
    {"time_keys",
     [](GameCall& c) {
       c.fake.console.Press(kUp, 1000);
       c.fake.console.Press(kUp, 1100);
       c.fake.console.Press(Key{0, scan::kDown}, 1200);
       c.Type("Q\r", 2);
       return std::vector<std::string>{};
     }},
    {"sysop_locks_out",
     [](GameCall& c) {
       c.fake.console.Press(kF3, 1000);
       return std::vector<std::string>{};
     }},
    {"sysop_sends_back",
     [](GameCall& c) {
       c.fake.console.Press(kF2, 1000);
       return std::vector<std::string>{};
     }},
    {"carrier_lost",
     [](GameCall& c) {
       c.Type("C;1;2", 1);
       c.fake.line->hangUpAt = 2000;
       return std::vector<std::string>{};
     }},
    {"hangup_signal",
     [](GameCall& c) {
       c.fake.waiter.hangupAt = 2000;
       return std::vector<std::string>{};
     }},
    {"terminate_signal",
     [](GameCall& c) {
       c.fake.waiter.terminateAt = 2000;
       return std::vector<std::string>{};
     }},
    {"keyboard_time_out",
     [](GameCall& c) {
       c.config.inputTimeoutMinutes = "1";
       return std::vector<std::string>{};
     }},
    {"out_of_time",
     [](GameCall& c) {
       c.drop.minutes = "6";
       return std::vector<std::string>{};
     }},
    {"locked_out_caller",
     [](GameCall& c) {
       c.dir.Write("LOCKOUT.LST", "Fred Bloggs\r\nJOHN SMITH\r\n");
       return std::vector<std::string>{};
     }},
    {"missing_drop_file",
     [](GameCall& c) {
       c.writeDoorSys = false;
       return std::vector<std::string>{};
     }},
    {"local_test_run",
     [](GameCall& c) {
       c.fake.console.PressText("C;12;34;56\r\r", 1000);
       return std::vector<std::string>{"LOCAL"};
     }},
    {"missing_game_file",
     [](GameCall& c) {
       c.dir.Write("TRESK.DAT", "12\r\n34\r\n");
       return std::vector<std::string>{};
     }},
};

class CallTranscript : public ::testing::TestWithParam<ScriptedCall> {};

TEST_P(CallTranscript, IsAsRecorded) {
  const ScriptedCall& scripted = GetParam();
  GameCall call;
  std::vector<std::string> args = scripted.script(call);
  int status = call.Run(args);
  std::string actual = Transcript(call, status);

  std::string path = std::string(TRESK_SOURCE_DIR) + "/tests/transcripts/" +
                     scripted.name + ".txt";
  if (std::getenv("TRESK_RECORD_TRANSCRIPTS") != nullptr) {
    std::filesystem::create_directories(
        std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "no recording at " << path;
  std::stringstream recorded;
  recorded << in.rdbuf();
  // On a difference, the whole transcript is written beside the build for
  // a diff against the recording.
  if (recorded.str() != actual) {
    std::ofstream(std::string(scripted.name) + ".actual.txt", std::ios::binary)
        << actual;
  }
  EXPECT_TRUE(recorded.str() == actual)
      << "the call differs from " << path << "; see " << scripted.name
      << ".actual.txt in the test's working directory";
}

INSTANTIATE_TEST_SUITE_P(Calls, CallTranscript, ::testing::ValuesIn(kCalls),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tresk::testing
