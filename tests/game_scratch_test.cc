/*
 * Plays one scripted call and prints what was sent, the log, the news and the 25 screen rows; it
 * asserts nothing.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "tests/support/game_fixture.h"
namespace tresk::testing {
TEST(GameScratch, Dump) {
  GameCall call;
  call.Type("C;12;30;56\rmaybe\rN\rV\r\rQ\r");
  call.Run();
  std::string s = call.Sent();
  // Keeps form feeds visible and stops them clearing the terminal.
  for (char& c : s) if (c == '\f') c = '#';
  fwrite(s.data(), 1, s.size(), stdout);
  printf("\n---log\n%s---news\n%s", call.dir.Read("door.log").c_str(), call.dir.Read("news.txt").c_str());
  for (int r = 1; r <= 25; ++r) printf("%s\n", call.Row(r).c_str());
}
}
