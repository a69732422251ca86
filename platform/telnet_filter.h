#ifndef TRESK_PLATFORM_TELNET_FILTER_H_
#define TRESK_PLATFORM_TELNET_FILTER_H_

// The telnet protocol on an inherited telnet socket, reduced to what a door
// needs: commands are taken out of what the caller sends, and byte 255 is
// doubled on the way out. Nothing is negotiated; the BBS has done that.

#include <cstddef>
#include <string>
#include <string_view>

namespace tresk {

class TelnetFilter {
 public:
  // A subnegotiation longer than this is no telnet a door needs; what
  // follows it is read as data again so that a broken peer cannot swallow
  // the caller's input for ever.
  static constexpr size_t kMaxSubnegotiation = 1024;

  // Appends the caller's data in `received` to `out`: IAC IAC is byte 255,
  // other commands (with their option byte, or SB ... IAC SE) are dropped,
  // as is a NUL right after a carriage return. A command split between two
  // calls is recognised.
  void Receive(std::string_view received, std::string& out);

  // Appends `bytes` to `out` with every byte 255 doubled.
  static void Escape(std::string_view bytes, std::string& out);

 private:
  enum class State { kData, kAfterCr, kCommand, kOption, kSub, kSubCommand };

  void Command(unsigned char byte);

  State state_ = State::kData;
  size_t subLength_ = 0;
};

}  // namespace tresk

#endif  // TRESK_PLATFORM_TELNET_FILTER_H_
