// BOX.DAT with 100 000 boxes: the one-box check of renting (FindOwnedBox,
// which reads every record when the caller holds no box) and the cost of
// one page of the box list. Prints the figures; asserts nothing.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "boxes/box_list.h"
#include "door/door.h"
#include "door/door_colour.h"
#include "door/output.h"
#include "formats/box_file.h"
#include "formats/text.h"
#include "tests/support/fake_platform.h"

namespace tresk {
namespace {

constexpr long kBoxes = 100000;

double MedianMilliseconds(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - start;
    times.push_back(took.count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void WriteBoxFile(const std::string& path, long count) {
  std::string bytes;
  bytes.reserve(count * BoxRecord::kSize);
  for (long n = 1; n <= count; ++n) {
    bytes += RentedBox("Renter number " + std::to_string(n), "Springfield",
                       "A gold watch", "1234")
                 .ToBytes();
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

// One page as the list formats it, without a door: four records read from
// the middle of the file and put into the text the caller would get.
size_t FormatPage(const BoxFile& file, long first) {
  std::string page;
  file.ForEachBox(first, [&](long n, const BoxRecord& box) {
    page += "Box Number..: [" + NumberText(n) + "]";
    if (box.IsOpened()) page += " This Box has been OPENED!";
    page += "\r\nOwner.......: " + box.owner +
            "\r\nCalling From: " + box.callingFrom +
            "\r\nBox Contains: " + box.contents + "\r\n" +
            std::string(78, '\xC4') + "\r\n";
    return n < first + 3;
  });
  return page.size();
}

// The whole list of `count` boxes drawn through a door on the fake
// platform, non-stop after the first page; milliseconds per page of four.
double DoorListMillisecondsPerPage(const std::string& dir, long count) {
  FakePlatform fake(LocalTime{}, dir);
  Door door(fake.platform);
  door.node.config.inputTimeoutMinutes = "5";
  door.caller.comPort = "1";
  door.caller.callerName = "Bench Caller";
  door.caller.graphicsMode = "G";
  door.output.line = fake.lines.Open("1", "2400");
  door.output.colours = FillColourTable("G");
  door.time.end = door.time.clock.SecondsOfDay() + 3600;
  fake.line->Type("N\r\r");
  auto start = std::chrono::steady_clock::now();
  ShowBoxList(door);
  FlushOutput(door);
  std::chrono::duration<double, std::milli> took =
      std::chrono::steady_clock::now() - start;
  std::printf("  (door list: %ld boxes, %zu bytes to the caller)\n", count,
              fake.line->sent.size());
  return took.count() / (count / 4.0);
}

int Main() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tresk-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string dir = pattern;
  const std::string path = dir + "/BOX.DAT";
  WriteBoxFile(path, kBoxes);
  BoxFile file(PosixFileSystem(), path);

  std::printf("BOX.DAT: %ld boxes, %ld bytes\n", file.boxCount(),
              file.boxCount() * static_cast<long>(BoxRecord::kSize));
  double absent = MedianMilliseconds(
      21, [&] { (void)file.FindOwnedBox("Nobody Who Rented"); });
  std::printf(
      "one-box check, caller holds no box (all records): %.2f ms "
      "(target under 20 ms)\n",
      absent);
  double last = MedianMilliseconds(
      21, [&] { (void)file.FindOwnedBox("renter number 100000"); });
  std::printf("one-box check, caller holds the last box:          %.2f ms\n",
              last);

  size_t bytes = 0;
  double page =
      MedianMilliseconds(1001, [&] { bytes += FormatPage(file, kBoxes / 2); });
  std::printf(
      "list page (read 4 records + format):               %.4f ms "
      "(%zu bytes formatted)\n",
      page, bytes);

  const std::string listDir = dir + "/list";
  std::filesystem::create_directory(listDir);
  WriteBoxFile(listDir + "/BOX.DAT", 4000);
  double perPage = DoorListMillisecondsPerPage(listDir, 4000);
  std::printf("list page through the door (fake platform):        %.4f ms\n",
              perPage);

  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return 0;
}

}  // namespace
}  // namespace tresk

int main() { return tresk::Main(); }
