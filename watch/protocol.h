#ifndef TRESK_WATCH_PROTOCOL_H_
#define TRESK_WATCH_PROTOCOL_H_

// The door and a watcher speak in framed messages: a type byte, a zero
// byte, and the payload's length as two bytes, low byte first, then the
// payload. Each side reads only the types the other side may send, and a
// message that is not whole and valid ends the connection.
//
// The watcher opens with kHello and its mode. The door answers kHello with
// the mode it grants and a kPicture, or kRefused with a reason; then
// kDiff for every change, kShellStart when the watcher is to run its shell,
// and kCallEnded with how the call ended. A status query is answered with
// kStatus alone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key.h"
#include "platform/screen_renderer.h"

namespace tresk::watch {

inline constexpr unsigned char kVersion = 1;
inline constexpr char kMagic[4] = {'T', 'R', 'S', 'K'};
inline constexpr size_t kHeaderSize = 4;
inline constexpr size_t kMaxPayload = 8192;

enum class Type : unsigned char {
  kHello = 1,       // both ways: magic, version, mode
  kRefused = 2,     // door: a reason, printable text
  kPicture = 3,     // door: every cell and the cursor
  kDiff = 4,        // door: the cursor and runs of changed cells
  kStatus = 5,      // door: the call's status fields
  kKey = 6,         // watcher: a PC key
  kShellStart = 7,  // door: run your shell now
  kShellDone = 8,   // watcher: the shell has ended
  kCallEnded = 9,   // door: how the call ended, printable text
  kDetach = 10,     // watcher: it leaves
};

enum class Mode : unsigned char { kStatus = 0, kSteer = 1, kReadOnly = 2 };

// The fields of kStatus, in order.
struct CallStatus {
  std::string pid;
  std::string nodeDir;
  std::string dropFile;
  std::string caller;
  std::string location;
  std::string minutesLeft;
  std::string where;  // menu, Tresk, boxes, chat, shell, lock-out
  std::string duration;
  std::string lineKind;
  std::string watched;
};
inline constexpr int kStatusFields = 10;

struct Message {
  Type type;
  std::string payload;
};

// Builders of whole messages.
std::string Encode(Type type, std::string_view payload = {});
std::string EncodeHello(Mode mode);
std::string EncodeKey(Key key);
std::string EncodePicture(const Frame& frame);
// The changes from `last` to `next`; kPicture when a diff would be longer.
std::string EncodeChanges(const Frame& last, const Frame& next);
std::string EncodeStatus(const CallStatus& status);
std::string EncodeText(Type type, std::string_view text);

// Payload readers; each assumes a message that MessageReader passed.
Mode HelloMode(const Message& hello);
unsigned char HelloVersion(const Message& hello);
Key KeyOf(const Message& key);
// Applies a kPicture or kDiff to `frame`.
void ApplyScreen(const Message& message, Frame& frame);
CallStatus StatusOf(const Message& status);

// Which side reads: the door takes what a watcher sends, and the reverse.
enum class Reader { kDoor, kWatcher };

// Takes bytes as they arrive and hands out whole messages. The buffer never
// holds more than one message's worth: anything that cannot begin a valid
// message (an unknown or wrong-way type, a bad length, a payload that does
// not parse) makes it fail for good.
class MessageReader {
 public:
  explicit MessageReader(Reader side) : side_(side) {}

  // Adds `bytes`; false once the stream has gone bad.
  bool Feed(std::string_view bytes);
  // The next whole message, if one is there.
  std::optional<Message> Next();
  bool failed() const { return failed_; }
  // A message has begun and not ended (a peer closing now left it cut).
  bool mid_message() const { return !buffer_.empty(); }

 private:
  bool HeaderValid() const;
  Reader side_;
  std::string buffer_;
  bool failed_ = false;
};

// Whether a payload of `type` is valid as read by `side`.
bool PayloadValid(Reader side, Type type, std::string_view payload);

}  // namespace tresk::watch

#endif  // TRESK_WATCH_PROTOCOL_H_
