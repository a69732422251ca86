/*
 * Puts up to two translating layers over the caller's line. What the door writes goes through
 * ModernTerminalLine first and then Utf8Line; what the caller types comes up the other way, so
 * UTF-8 is decoded before DEL is turned into a backspace. Each layer owns the one below it, and
 * calls it does not translate go straight down. Utf8Line alone holds input back, in raw_, until a
 * character can be judged.
 */
#include "platform/caller_terminal.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/cp437.h"

namespace tresk {

namespace {

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kDelete = 127;
constexpr char kFormFeed = '\f';
constexpr std::string_view kHomeAndErase = "\x1b[H\x1b[2J";

// Passes every operation to the wrapped line.
class WrappedLine : public Line {
 public:
  // Takes ownership of `inner`, which must not be null: the forwarding calls use it unchecked.
  explicit WrappedLine(std::unique_ptr<Line> inner)
      : inner_(std::move(inner)) {}

  void Write(std::string_view bytes) override { inner_->Write(bytes); }
  void Flush() override { inner_->Flush(); }
  bool SendQueued() override { return inner_->SendQueued(); }
  int WriteFd() const override { return inner_->WriteFd(); }
  bool ByteWaiting() override { return inner_->ByteWaiting(); }
  unsigned char ReadByte() override { return inner_->ReadByte(); }
  bool CarrierUp() override { return inner_->CarrierUp(); }
  int PollFd() const override { return inner_->PollFd(); }
  int CarrierPollMilliseconds() const override {
    return inner_->CarrierPollMilliseconds();
  }
  bool OutputTaken() override { return inner_->OutputTaken(); }
  int TakenFd() const override { return inner_->TakenFd(); }
  void Close() override { inner_->Close(); }
  void RaiseDtr() override { inner_->RaiseDtr(); }

 protected:
  Line& inner() { return *inner_; }

 private:
  std::unique_ptr<Line> inner_;
};

class ModernTerminalLine final : public WrappedLine {
 public:
  ModernTerminalLine(std::unique_ptr<Line> inner, bool ansi)
      : WrappedLine(std::move(inner)), ansi_(ansi) {}

  // In ANSI mode the bytes are cut after each form feed: "a\fb" goes down as "a\f", then home and
  // erase, then "b". The form feed itself is still sent.
  void Write(std::string_view bytes) override {
    if (!ansi_) {
      inner().Write(bytes);
      return;
    }
    size_t start = 0;
    for (size_t at = bytes.find(kFormFeed); at != std::string_view::npos;
         at = bytes.find(kFormFeed, start)) {
      inner().Write(bytes.substr(start, at + 1 - start));
      inner().Write(kHomeAndErase);
      start = at + 1;
    }
    inner().Write(bytes.substr(start));
  }

  // With a Utf8Line below, a 127 seen here was typed as that byte: the house glyph, also byte 127,
  // has already become "?" there.
  unsigned char ReadByte() override {
    unsigned char ch = inner().ReadByte();
    return ch == kDelete ? kBackspace : ch;
  }

 private:
  bool ansi_;
};

// The door's bytes 128 to 255 sent as UTF-8 (`encodeOutput`), and the
// caller's UTF-8 read as code page 437 (`decodeInput`).
class Utf8Line final : public WrappedLine {
 public:
  Utf8Line(std::unique_ptr<Line> inner, bool encodeOutput, bool decodeInput)
      : WrappedLine(std::move(inner)),
        encodeOutput_(encodeOutput),
        decodeInput_(decodeInput) {}

  void Write(std::string_view bytes) override {
    if (!encodeOutput_) {
      inner().Write(bytes);
      return;
    }
    // Collected so that the inner line gets one Write. Each byte is encoded by itself, so nothing
    // carries over between calls: byte 128 becomes U+00C7, sent as C3 87.
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
      auto byte = static_cast<unsigned char>(c);
      if (byte < 128) {
        out += c;
      } else {
        AppendCp437Utf8(byte, out);
      }
    }
    inner().Write(out);
  }

  // True once a whole character has come (or a byte that starts none).
  bool ByteWaiting() override {
    if (!decodeInput_) return inner().ByteWaiting();
    for (;;) {
      // What raw_ holds is judged before another byte is fetched, which keeps the next character
      // out of it. The first bytes of an unfinished character stay here and are not reported.
      // PollFd() knows nothing of held bytes, so ask ByteWaiting() before waiting on the
      // descriptor.
      if (!raw_.empty() && (static_cast<unsigned char>(raw_[0]) < 128 ||
                            DecodeUtf8(raw_).status != Utf8Decoded::kPartial)) {
        return true;
      }
      if (!inner().ByteWaiting()) return false;
      raw_ += static_cast<char>(inner().ReadByte());
    }
  }

  // A character that code page 437 has no glyph for among its bytes 128
  // to 255, and a byte that starts no character, read as "?".
  unsigned char ReadByte() override {
    if (!decodeInput_) return inner().ReadByte();
    // This call also fills raw_, so raw_[0] exists below and the character is not partial. With no
    // whole character there, 0 is returned.
    if (!ByteWaiting()) return 0;
    auto first = static_cast<unsigned char>(raw_[0]);
    if (first < 128) {
      raw_.erase(0, 1);
      return first;
    }
    Utf8Decoded d = DecodeUtf8(raw_);
    // A broken character drops only its first byte: E9 41 reads as "?" and then as "A".
    raw_.erase(0, d.length);
    if (d.status == Utf8Decoded::kComplete) {
      std::optional<unsigned char> byte = UnicodeToCp437(d.codePoint);
      // Glyphs of bytes below 128 are refused because the door would take them for control keys: a
      // typed heart (U+2665) is byte 3, which is Ctrl-C.
      if (byte && *byte >= 128) return *byte;
    }
    return '?';
  }

 private:
  bool encodeOutput_;
  bool decodeInput_;
  std::string raw_;  // received, not yet read: at most one character
};

}  // namespace

std::unique_ptr<Line> ForCallerTerminal(std::unique_ptr<Line> line,
                                        const CallerTerminal& terminal,
                                        bool ansi) {
  // Utf8Line goes on first and so sits next to the real line. The home and erase sequence added
  // above it is plain ASCII and passes through it unchanged.
  if (terminal.utf8 || terminal.DecodesInput()) {
    line = std::make_unique<Utf8Line>(std::move(line), terminal.utf8,
                                      terminal.DecodesInput());
  }
  if (terminal.modern) {
    line = std::make_unique<ModernTerminalLine>(std::move(line), ansi);
  }
  return line;
}

}  // namespace tresk
