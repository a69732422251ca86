/*
 * Takes telnet commands out of received bytes and doubles byte 255 in sent ones. Receive steps a
 * state machine once per byte, and Command picks the state that follows a 255. State and length
 * stay in the object between calls, so each incoming stream needs its own filter, fed in order.
 */
#include "platform/telnet_filter.h"

namespace tresk {

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kWill = 251;  // WILL, WONT, DO and DONT: 251 to 254
constexpr unsigned char kCr = 13;

}  // namespace

void TelnetFilter::Command(unsigned char byte) {
  if (byte == kSb) {
    state_ = State::kSub;
    subLength_ = 0;
  } else if (byte >= kWill) {
    state_ = State::kOption;
  } else {
    state_ = State::kData;  // a two-byte command such as NOP or GA
  }
}

void TelnetFilter::Receive(std::string_view received, std::string& out) {
  for (char c : received) {
    unsigned char byte = static_cast<unsigned char>(c);
    switch (state_) {
      // CR NUL gives CR alone; any other byte is handled as data, so a 255 here still starts a
      // command.
      case State::kAfterCr:
        state_ = State::kData;
        if (byte == 0) break;
        [[fallthrough]];
      case State::kData:
        if (byte == kIac) {
          state_ = State::kCommand;
        } else {
          out += c;
          if (byte == kCr) state_ = State::kAfterCr;
        }
        break;
      case State::kCommand:
        if (byte == kIac) {
          out += c;
          state_ = State::kData;
        } else {
          Command(byte);
        }
        break;
      case State::kOption:
        state_ = State::kData;
        break;
      case State::kSub:
        // With the limit at 1024, the 1025th byte counted is dropped too, and data resumes after
        // it; a byte following a 255 is not counted.
        if (++subLength_ > kMaxSubnegotiation) {
          state_ = State::kData;
        } else if (byte == kIac) {
          state_ = State::kSubCommand;
        }
        break;
      case State::kSubCommand:
        if (byte == kIac) {
          state_ = State::kSub;  // an escaped 255 inside the subnegotiation
        } else if (byte == kSe) {
          state_ = State::kData;
        } else {
          Command(byte);  // a broken subnegotiation: read the new command
        }
        break;
    }
  }
}

void TelnetFilter::Escape(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
  }
}

}  // namespace tresk
