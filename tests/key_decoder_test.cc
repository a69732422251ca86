/*
 * Feeds terminal bytes to a decoder and checks the keys that come out, with the time passed in as
 * a number of milliseconds, so that no test has to sleep. Longer input is cut to the room the
 * decoder reports and its keys are drained before the next piece goes in. The pending time is 0
 * when a key is ready, positive while an unfinished sequence may still grow, and -1 when nothing
 * is held.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tresk {
namespace {

Key Ch(unsigned char ch) { return Key{ch, 0}; }
Key Ext(unsigned char scanCode) { return Key{0, scanCode}; }

// Every key that `bytes` give when they arrive at once and no timer runs.
std::vector<Key> KeysOf(const std::string& bytes) {
  // The time stays at 0, so an unfinished sequence at the end of `bytes` would stay in the decoder
  // and be absent from the result.
  KeyDecoder decoder;
  std::vector<Key> keys;
  for (size_t at = 0; at < bytes.size();) {
    size_t room = decoder.Room();
    // substr stops at the end of the bytes, so `room` may exceed what is left; `at` then passes
    // the size and ends the loop.
    decoder.Feed(std::string_view(bytes).substr(at, room), 0);
    at += room;
    while (std::optional<Key> key = decoder.Next(0)) keys.push_back(*key);
  }
  return keys;
}

TEST(KeyDecoderTest, DecodesTerminalKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"printable", "aZ9 ", {Ch('a'), Ch('Z'), Ch('9'), Ch(' ')}},
      {"controls",
       "\r\t\x03\x13\x10\n",
       {Ch(13), Ch(9), Ch(3), Ch(19), Ch(16), Ch(10)}},
      {"backspace and delete", "\x08\x7f", {Ch(8), Ch(8)}},
      {"utf-8 as cp437",
       "\xC3\xA9\xE2\x96\x88\xC2\xBD",
       {Ch(0x82), Ch(0xDB), Ch(0xAB)}},
      {"no cp437 glyph",
       "\xE2\x82\xAC"
       "x",
       {Ch('x')}},
      {"bad utf-8", "\x80\xC3x", {Ch('x')}},
      {"xterm F1-F4",
       "\x1bOP\x1bOQ\x1bOR\x1bOS",
       {Ext(scan::kF1), Ext(scan::kF2), Ext(scan::kF3), Ext(scan::kF4)}},
      {"xterm F5-F10",
       "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {Ext(scan::kF5), Ext(scan::kF6), Ext(scan::kF7), Ext(scan::kF8),
        Ext(scan::kF9), Ext(scan::kF10)}},
      {"vt220 F1-F4",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
       {Ext(scan::kF1), Ext(scan::kF2), Ext(scan::kF3), Ext(scan::kF4)}},
      {"linux console F1-F5",
       "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {Ext(scan::kF1), Ext(scan::kF2), Ext(scan::kF3), Ext(scan::kF4),
        Ext(scan::kF5)}},
      {"arrows",
       "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOB",
       {Ext(scan::kUp), Ext(scan::kDown), Ext(scan::kRight), Ext(scan::kLeft),
        Ext(scan::kUp), Ext(scan::kDown)}},
      {"editing keys",
       "\x1b[H\x1b[F\x1bOH\x1b[1~\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {Ext(scan::kHome), Ext(scan::kEnd), Ext(scan::kHome), Ext(scan::kHome),
        Ext(scan::kEnd), Ext(scan::kInsert), Ext(scan::kDelete),
        Ext(scan::kPageUp), Ext(scan::kPageDown)}},
      {"modifier forms",
       "\x1b[1;5A\x1b[15;2~\x1b[1;2Q\x1b[18;7~",
       {Ext(scan::kUp), Ext(scan::kF5), Ext(scan::kF2), Ext(scan::kF7)}},
      {"alt+key is escape then key", "\x1bx", {Ch(27), Ch('x')}},
      {"escape twice", "\x1b\x1b[A", {Ch(27), Ext(scan::kUp)}},
      {"unknown sequences dropped",
       "\x1b[23~\x1b[?1;2c\x1b[200~a\x1b[[Zb",
       {Ch('a'), Ch('b')}},
      {"broken sequence keeps the byte after it", "\x1b[1\r", {Ch(13)}},
      {"NUL is no key", std::string("\0a", 2), {Ch('a')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysOf(c.bytes), c.keys) << c.name;
  }
}

TEST(KeyDecoderTest, SequenceSplitAcrossReadsWaitsForTheRest) {
  KeyDecoder decoder;
  // ESC [ 1 could still become several keys, so nothing comes out at 10. The bytes fed at 20
  // complete ESC [ 18~, which is F7.
  decoder.Feed("\x1b[1", 0);
  EXPECT_EQ(decoder.Next(10), std::nullopt);
  EXPECT_GT(decoder.PendingMilliseconds(10), 0);
  decoder.Feed("8~", 20);
  EXPECT_EQ(decoder.PendingMilliseconds(20), 0);
  EXPECT_EQ(decoder.Next(20), Ext(scan::kF7));
  EXPECT_EQ(decoder.Next(20), std::nullopt);
  EXPECT_EQ(decoder.PendingMilliseconds(20), -1);
}

TEST(KeyDecoderTest, LoneEscapeBecomesEscapeAfterItsTime) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 1000);
  // Fed at 1000, the escape is due at 1050: it is still held at 1049, and at 1010 there are 40 ms
  // to go.
  EXPECT_EQ(decoder.Next(1049), std::nullopt);
  EXPECT_EQ(decoder.PendingMilliseconds(1010), 40);
  EXPECT_EQ(decoder.Next(1050), Ch(27));
  EXPECT_EQ(decoder.PendingMilliseconds(1050), -1);
}

TEST(KeyDecoderTest, TimedOutPrefixGivesEscapeAndItsBytes) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[", 0);
  EXPECT_EQ(decoder.Next(KeyDecoder::kEscapeMilliseconds), Ch(27));
  EXPECT_EQ(decoder.Next(KeyDecoder::kEscapeMilliseconds), Ch('['));
  decoder.Feed("\xC3", 100);  // half a UTF-8 character that never ends
  // Unlike the escape prefix above, the half character gives no key when its time is up, and the
  // -1 below shows that it is not kept either.
  EXPECT_EQ(decoder.Next(200), std::nullopt);
  EXPECT_EQ(decoder.PendingMilliseconds(200), -1);
}

TEST(KeyDecoderTest, ReadyKeysAreReportedAsDue) {
  KeyDecoder decoder;
  decoder.Feed("ab", 0);
  EXPECT_EQ(decoder.Next(0), Ch('a'));
  EXPECT_EQ(decoder.PendingMilliseconds(0), 0);  // 'b' is waiting
}

TEST(KeyDecoderTest, EndlessSequenceIsBoundedAndDropped) {
  KeyDecoder decoder;
  std::string noise = "\x1b[" + std::string(200, '1');
  size_t fed = 0;
  while (fed < noise.size()) {
    size_t room = decoder.Room();
    // With no room the loop would feed nothing and never end.
    ASSERT_GT(room, 0u);
    decoder.Feed(noise.substr(fed, room), 0);
    fed += room;
    while (decoder.Next(0)) {
    }
  }
  decoder.Feed("A", 0);  // the tail of the noise is read as digits
  std::vector<Key> rest;
  while (std::optional<Key> key = decoder.Next(0)) rest.push_back(*key);
  // How many digits come out before the letter is left open; only the letter has to survive, as
  // the last key.
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back(), Ch('A'));
}

// Line noise from a terminal: nothing sticks, nothing grows.
TEST(KeyDecoderTest, RandomBytesNeverStickTheDecoder) {
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(11);
  KeyDecoder decoder;
  int64_t now = 0;
  for (int round = 0; round < 20000; ++round) {
    // The length runs from 1 to the whole room. The check at the end of each round also keeps this
    // modulo from dividing by zero.
    std::string bytes(1 + random() % decoder.Room(), ' ');
    for (char& c : bytes) {
      // At least a quarter of the bytes are escapes, so sequences are often begun and broken off.
      c = static_cast<char>(random() % 4 == 0 ? 27 : random() % 256);
    }
    decoder.Feed(bytes, now);
    // Steps of 0 to 79 ms fall on both sides of the 50 ms escape time, so some prefixes time out
    // and others are continued by the next round.
    now += random() % 80;
    while (decoder.Next(now)) {
    }
    ASSERT_GT(decoder.Room(), 0u);
  }
  // Whatever is still held was fed no later than the old `now`, so a full escape time more makes
  // all of it due.
  now += KeyDecoder::kEscapeMilliseconds;
  while (decoder.Next(now)) {
  }
  EXPECT_EQ(decoder.PendingMilliseconds(now), -1);
}

}  // namespace
}  // namespace tresk
