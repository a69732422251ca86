#ifndef TRESK_DOOR_DROP_FILE_H_
#define TRESK_DOOR_DROP_FILE_H_

// The BBS's drop file, parsed from its bytes: DOOR.SYS exactly as a DOS board
// writes it (the default), or, relaxed, as today's hosts write DOOR.SYS and
// DOOR32.SYS. Reading the file is a step of its own (ReadDropFileBytes).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "door/caller_session.h"
#include "platform/file_system.h"

namespace tresk {

enum class DropFileMode { kStrict, kRelaxed };
enum class DropFileKind { kDoorSys, kDoor32Sys };

// What a drop file says of the caller and the line.
struct DropFileValues {
  std::string comPort;   // "0" to "99", or empty for a port not understood
  std::string lineName;  // a line the file names itself ("stdio",
                         // "telnet:N"); empty: the line of comPort
  bool localMode = false;
  std::string connectSpeed;
  std::string callerName;
  std::string callerLocation;
  std::string minutesLeftText;
  std::string graphicsMode;  // "G", "M" or empty
  std::string portProblem;   // why comPort is empty, naming line 1
  int lines = 0;             // lines in the file
};

// A drop file that cannot be used: the DOS error number, the line at fault
// and what is wrong with it.
struct DropFileError {
  int number;
  int line;
  std::string cause;
};

using DropFileResult = std::variant<DropFileValues, DropFileError>;

// DOOR.SYS. Strict: 52 lines, line 1 exactly "COM0:", "COM1:" or "COM2:",
// line 20 "GR" or "NG" in any case. Relaxed: at least 20 lines, line 1
// "COMn" (n 0 to 99) with or without the colon in any case, blanks around
// line 1, the numbers and the graphics code ignored, "RIP" is colour.
DropFileResult ParseDoorSys(std::string_view bytes, DropFileMode mode);

// True when descriptor `fd` is an open socket of this process.
using SocketCheck = std::function<bool(int fd)>;

// DOOR32.SYS: at least 10 lines; comm type 0 (standard input and output,
// or the socket on line 2) and 2 (telnet) are remote calls, 1 is COM1.
// With `onHostTerminal` (standard input is a terminal a host made for the
// door), comm type 0 is that terminal whatever socket line 2 names: a host
// that runs the door on a terminal reads the caller's socket itself.
DropFileResult ParseDoor32Sys(std::string_view bytes,
                              const SocketCheck& isOpenSocket,
                              bool onHostTerminal = false);

// The drop file's bytes, as far as a parser uses them. Throws DosError.
std::string ReadDropFileBytes(FileSystem& files, const std::string& path);

// Where the drop file of a call is: the path read, or, when none was found,
// where it was looked for.
struct DropFileChoice {
  std::string path;
  DropFileKind kind = DropFileKind::kDoorSys;
  bool found = false;
  // Not found, read exactly: a DOOR32.SYS stands where the DOOR.SYS was
  // looked for, which only relaxed reading takes.
  bool door32Beside = false;
};

// Why there is no drop file, in a line for the sysop.
std::string NoDropFileText(const DropFileChoice& choice, DropFileMode mode);

// The drop file in `dropFileDir` (DOOR.CFG's line 1, a DOS path from
// `workDir`) or in `given` (a drop file or the directory holding it, which
// wins): "door.sys" in any case; relaxed, when there is none, "door32.sys"
// in any case. A given file named DOOR32.SYS is read as one in relaxed mode.
DropFileChoice FindDropFile(FileSystem& files, const std::string& workDir,
                            const std::string& dropFileDir,
                            const std::optional<std::string>& given,
                            DropFileMode mode);

// Reads and parses the drop file found. Throws DosError whose detail names
// the file, the line and the cause.
DropFileValues ReadDropFile(FileSystem& files, const DropFileChoice& choice,
                            DropFileMode mode, const SocketCheck& isOpenSocket);

// Copies what the drop file says into the call's record.
void ApplyDropFile(const DropFileValues& values, CallerSession& session);

}  // namespace tresk

#endif  // TRESK_DOOR_DROP_FILE_H_
