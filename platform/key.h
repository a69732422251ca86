#ifndef TRESK_PLATFORM_KEY_H_
#define TRESK_PLATFORM_KEY_H_

// The PC's keys, as the sysop's terminal's bytes decode into them.

namespace tresk {

// A PC key: a character (ch != 0), or an extended key as character 0 and
// its scan code.
struct Key {
  unsigned char ch = 0;
  unsigned char scan = 0;
  bool operator==(const Key&) const = default;
};

namespace scan {
inline constexpr unsigned char kF1 = 0x3B;
inline constexpr unsigned char kF2 = 0x3C;
inline constexpr unsigned char kF3 = 0x3D;
inline constexpr unsigned char kF4 = 0x3E;
inline constexpr unsigned char kF5 = 0x3F;
inline constexpr unsigned char kF6 = 0x40;
inline constexpr unsigned char kF7 = 0x41;
inline constexpr unsigned char kF8 = 0x42;
inline constexpr unsigned char kF9 = 0x43;
inline constexpr unsigned char kF10 = 0x44;
inline constexpr unsigned char kHome = 0x47;
inline constexpr unsigned char kUp = 0x48;
inline constexpr unsigned char kPageUp = 0x49;
inline constexpr unsigned char kLeft = 0x4B;
inline constexpr unsigned char kRight = 0x4D;
inline constexpr unsigned char kEnd = 0x4F;
inline constexpr unsigned char kDown = 0x50;
inline constexpr unsigned char kPageDown = 0x51;
inline constexpr unsigned char kInsert = 0x52;
inline constexpr unsigned char kDelete = 0x53;
}  // namespace scan

}  // namespace tresk

#endif  // TRESK_PLATFORM_KEY_H_
