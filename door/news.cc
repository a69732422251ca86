// The news entries: a bolted plate of 66 characters around the five lines
// of an entry, plain in one news file and bright white on blue in the other.

#include "door/news.h"

#include <string>

#include "formats/text.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"

namespace tresk {

namespace {

constexpr const char* kAnsiPlate = "\x1b[1;37;44m";
constexpr const char* kAnsiPlain = "\x1b[1;37;40m";

// A top or bottom edge without its two leading blanks: the corners and the
// bolt columns' joints, 64 characters.
std::string Edge(char left, char joint, char right) {
  std::string dashes3 = Glyphs(glyph::kHorizontal, 3);
  return left + dashes3 + joint + Glyphs(glyph::kHorizontal, 54) + joint +
         dashes3 + right;
}

// One line of the entry between the bolt columns, 64 characters.
std::string Middle(const std::string& text) {
  const std::string bolt =
      Glyphs(glyph::kVertical, 1) + " O " + glyph::kVertical;
  return bolt + " " + FitText(text, NewsEntry::kWidth) + bolt;
}

std::string PlainFrame(const NewsEntry& entry) {
  std::string out = "  " + Edge('\xDA', '\xC2', '\xBF') + "\r\n";
  for (const std::string& line : entry.lines) {
    out += "  " + Middle(line) + "\r\n";
  }
  out += "  " + Edge('\xC0', '\xC1', '\xD9') + "\r\n";
  out += " \r\n";
  return out;
}

std::string AnsiFrame(const NewsEntry& entry) {
  auto plate = [](const std::string& text) {
    return "  " + (kAnsiPlate + text) + kAnsiPlain + "\r\n";
  };
  std::string out = plate(Edge('\xDA', '\xC2', '\xBF'));
  for (const std::string& line : entry.lines) out += plate(Middle(line));
  out += plate(Edge('\xC0', '\xC1', '\xD9'));
  out += "\x1b[40m \x1b[0m\r\n";
  return out;
}

}  // namespace

void AppendNewsEntry(Door& door, const NewsEntry& entry) {
  if (door.caller.LocalTestRun()) return;
  // Each entry goes out in one write, so entries of two nodes never mix.
  AppendToFile(door.node.files, door.node.Path(door.node.config.plainNewsFile),
               PlainFrame(entry));
  AppendToFile(door.node.files, door.node.Path(door.node.config.ansiNewsFile),
               AnsiFrame(entry));
}

}  // namespace tresk
