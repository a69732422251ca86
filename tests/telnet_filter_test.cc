/*
 * Checks that Telnet commands vanish from the bytes a caller sends and that byte 255 is doubled in
 * bytes bound for the caller. Receive appends what is plain data to the given string and keeps its
 * place in a command inside the filter, so one object must see the reads in order. Escape is
 * static and holds nothing between calls.
 */
#include "platform/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace tresk {
namespace {

// A std::string, so that + joins it to the literals in the tables.
const std::string kIac = "\xff";

TEST(TelnetFilterTest, TakesCommandsOutOfTheCallersBytes) {
  struct Case {
    const char* name;
    std::string received;
    // What must be left. Texts with a NUL carry an explicit length: of the 7 bytes in the CR case,
    // the NUL after CR goes and the one after LF stays, leaving 6.
    std::string data;
  } cases[] = {
      {"plain", "hello\r\n", "hello\r\n"},
      {"escaped 255", "a" + kIac + kIac + "b",
       "a\xff"
       "b"},
      {"negotiation",
       kIac +
           "\xfb\x01"
           "a" +
           kIac + "\xfd\x03" + kIac + "\xfc\x18" + kIac +
           "\xfe\x1f"
           "b",
       "ab"},
      {"two-byte commands",
       kIac +
           "\xf1"
           "a" +
           kIac + "\xf9" + kIac +
           "\xf0"
           "b",
       "ab"},
      {"subnegotiation",
       "a" + kIac + std::string("\xfa\x18\x00VT100", 8) + kIac +
           "\xf0"
           "b",
       "ab"},
      {"255 inside a subnegotiation",
       kIac + "\xfa\x1f" + kIac + kIac + "x" + kIac +
           "\xf0"
           "c",
       "c"},
      {"command ends a broken subnegotiation",
       kIac + "\xfa\x18zz" + kIac +
           "\xfb\x01"
           "d",
       "d"},
      {"NUL after CR", std::string("a\r\0b\r\n\0", 7),
       std::string("a\rb\r\n\0", 6)},
      {"CR then command",
       "\r" + kIac +
           "\xf1"
           "x",
       "\rx"},
  };
  for (const Case& c : cases) {
    // However the bytes are split between reads, the data is the same.
    for (size_t cut = 0; cut <= c.received.size(); ++cut) {
      // A new filter for each cut, so no state is left from the split before.
      TelnetFilter filter;
      std::string data;
      filter.Receive(std::string_view(c.received).substr(0, cut), data);
      filter.Receive(std::string_view(c.received).substr(cut), data);
      EXPECT_EQ(data, c.data) << c.name << ", cut at " << cut;
    }
  }
}

TEST(TelnetFilterTest, OverlongSubnegotiationIsDroppedNotKept) {
  TelnetFilter filter;
  std::string data;
  filter.Receive(kIac + "\xfa\x18", data);
  // No IAC and end command follow, so only the limit can close this subnegotiation.
  filter.Receive(std::string(TelnetFilter::kMaxSubnegotiation, 'x'), data);
  EXPECT_EQ(data, "");
  filter.Receive("yes", data);
  EXPECT_EQ(data, "yes");  // read as data again past the limit
}

TEST(TelnetFilterTest, EscapeDoublesByte255) {
  std::string out;
  TelnetFilter::Escape(
      "a\xff\xff"
      "b\r\n",
      out);
  EXPECT_EQ(out,
            "a\xff\xff\xff\xff"
            "b\r\n");
}

}  // namespace
}  // namespace tresk
