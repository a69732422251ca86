#include "door/output.h"

#include "common/delay.h"
#include "common/text.h"
#include "console/status_lines.h"
#include "door/exits.h"
#include "door/input.h"

namespace tresk {

namespace {

// The caller's copy of a text: the pending prefix first, which is used up.
void SendWithPrefix(Door& door, std::string_view text) {
  if (door.Remote()) {
    door.line->Write(door.pendingPrefix);
    door.line->Write(text);
  }
  door.pendingPrefix.clear();
}

void SetLocalColour(Door& door, DoorColour colour) {
  ColourPair pair = LocalColour(colour);
  door.screen().SetColour(pair.foreground, pair.background);
}

}  // namespace

void SendToCaller(Door& door, std::string_view bytes) {
  if (door.Remote()) door.line->Write(bytes);
}

void PrintLine(Door& door, std::string_view text) {
  door.screen().Write(text);
  door.screen().NewLine();
  if (door.Remote()) {
    std::string out(text);
    out += "\r\n";
    SendWithPrefix(door, out);
    CarrierCheck(door);
  } else {
    door.pendingPrefix.clear();
  }
  TimeLimitCheck(door);
}

void PrintPrompt(Door& door, std::string_view text) {
  door.screen().Write(text);
  if (door.Remote()) {
    SendWithPrefix(door, text);
    CarrierCheck(door);
  } else {
    door.pendingPrefix.clear();
  }
  TimeLimitCheck(door);
}

void PrintColoured(Door& door, DoorColour colour, std::string_view text) {
  SetLocalColour(door, colour);
  door.pendingPrefix = door.colours[static_cast<int>(colour)];
  door.screen().Write(text);
  CarrierCheck(door);
  SendWithPrefix(door, text);
}

void NewScreen(Door& door, StatusLine statusLine) {
  door.screen().ClearWindow();
  door.pendingPrefix = "\f";
  PrintLine(door);
  door.nonStop = false;
  door.pageLineCount = 0;
  DrawStatusLines(door, statusLine);
}

void PressEnterPause(Door& door) {
  PrintColoured(door, DoorColour::kBrightWhite, "Press ");
  PrintColoured(door, DoorColour::kBrightBlue, "[");
  PrintColoured(door, DoorColour::kYellow, "ENTER");
  PrintColoured(door, DoorColour::kBrightBlue, "]");
  PrintColoured(door, DoorColour::kBrightWhite, " to continue");
  PrintColoured(door, DoorColour::kBrightWhite, "...");
  ReadLine(door);
}

void MorePause(Door& door) {
  if (door.pageLineCount < 1 || door.nonStop) {
    door.pageLineCount = 0;
    return;
  }
  static constexpr struct {
    DoorColour colour;
    const char* text;
  } kPrompt[] = {
      {DoorColour::kYellow, "More: "},      {DoorColour::kBrightWhite, "["},
      {DoorColour::kBrightCyan, "Enter"},   {DoorColour::kBrightWhite, "]"},
      {DoorColour::kYellow, " to"},         {DoorColour::kYellow, " C"},
      {DoorColour::kBrightCyan, "ontinue"}, {DoorColour::kBrightWhite, ","},
      {DoorColour::kBrightWhite, " or"},    {DoorColour::kBrightWhite, " ["},
      {DoorColour::kYellow, "N"},           {DoorColour::kBrightWhite, "]"},
      {DoorColour::kBrightCyan, "onstop? "},
  };
  for (;;) {
    for (const auto& piece : kPrompt) {
      PrintColoured(door, piece.colour, piece.text);
    }
    std::string answer = ReadLine(door);
    std::string last = answer.empty() ? "" : UpperCase(answer.substr(answer.size() - 1));
    if (last.empty()) break;
    if (last == "N") {
      door.nonStop = true;
      break;
    }
  }
  door.pageLineCount = 0;
}

void FlushOutput(Door& door) {
  if (door.line) door.line->Flush();
  door.console().Flush();
}

void Pause(Door& door, int seconds) {
  FlushOutput(door);
  if (!DelaySeconds(door.clock, door.platform.waiter, seconds)) {
    TerminateExit(door);
  }
}

}  // namespace tresk
