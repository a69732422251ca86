/*
 * Finds the caller's drop file, parses it as DOOR.SYS or DOOR32.SYS and copies the values into the
 * session. FindDropFile settles the path and the kind, ReadDropFile reads and parses by that kind,
 * and ApplyDropFile hands the result on. The two parsers work on bytes alone and return either
 * values or an error with its line, which ReadDropFile turns into a DosError naming the path. A
 * DOOR.SYS port that cannot be used is no such error: it travels in the values as portProblem.
 */
#include "door/drop_file.h"

#include <vector>

#include "formats/dos_text.h"
#include "formats/text.h"
#include "formats/text_file.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "platform/file_exists.h"
#include "platform/line.h"

namespace tresk {

namespace {

constexpr int kDoorSysLines = 52;
constexpr int kRelaxedDoorSysLines = 20;
constexpr int kDoor32SysLines = 10;

// The first `wanted` lines of a drop file (lines[1] is line 1), and how
// many lines it has in all.
struct DropFileLines {
  std::vector<std::string> lines;
  int count = 0;
};

DropFileLines Lines(std::string_view bytes, int wanted) {
  DosText text(bytes);
  // Starts with one empty element so that indexes equal line numbers; the size is therefore always
  // one more than the lines read.
  DropFileLines read{std::vector<std::string>(1), 0};
  std::string line;
  while (static_cast<int>(read.lines.size()) <= wanted && text.Next(line)) {
    read.lines.push_back(line);
  }
  read.count = static_cast<int>(read.lines.size()) - 1;
  // Fewer lines than wanted means that the text has already ended, so there is nothing left to
  // count.
  if (read.count < wanted) return read;
  // Count the rest, for the report of what was found.
  while (text.Next(line)) ++read.count;
  return read;
}

DropFileError ShortFile(int count, int wanted, const char* mode) {
  return {dos::kInputPastEnd, count + 1,
          "the file ends after " + std::to_string(count) + " lines; " + mode +
              " needs " + std::to_string(wanted)};
}

std::string Quoted(const std::string& text) {
  // A line may hold anything: only printable ASCII is shown as it is.
  std::string shown;
  // The bytes are taken as unsigned so that those above 127 fail the range test instead of turning
  // negative. At most 40 characters are shown, and "..." marks a longer text.
  for (unsigned char c : text.substr(0, 40)) {
    shown += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
  }
  if (text.size() > 40) shown += "...";
  return "\"" + shown + "\"";
}

bool AllDigits(std::string_view text) {
  // An empty text is refused, and so is a sign, which makes "-1" no number here.
  return !text.empty() &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "COMn" with or without the colon, any case; n from 0 to 99.
std::string RelaxedPort(const std::string& line) {
  std::string text = UpperCase(Trim(line));
  if (text.compare(0, 3, "COM") != 0) return "";
  std::string_view digits = std::string_view(text).substr(3);
  if (!digits.empty() && digits.back() == ':') digits.remove_suffix(1);
  if (!AllDigits(digits) || digits.size() > 2) return "";
  // Two digits at most reach stoi, so it cannot throw. The round trip drops a leading zero: "
  // com07: " becomes "7", while a bare "COM" was refused above.
  return std::to_string(std::stoi(std::string(digits)));
}

// Case, blanks and the colon must match exactly; an empty result marks a port that is not
// accepted.
std::string StrictPort(const std::string& line) {
  if (line == "COM0:") return "0";
  if (line == "COM1:") return "1";
  if (line == "COM2:") return "2";
  return "";
}

}  // namespace

DropFileResult ParseDoorSys(std::string_view bytes, DropFileMode mode) {
  bool relaxed = mode == DropFileMode::kRelaxed;
  // Relaxed mode asks only for the 20 lines up to the graphics line, the last one read below.
  int wanted = relaxed ? kRelaxedDoorSysLines : kDoorSysLines;
  DropFileLines read = Lines(bytes, wanted);
  if (read.count < wanted) return ShortFile(read.count, wanted, "DOOR.SYS");
  const std::vector<std::string>& lines = read.lines;
  DropFileValues values;
  values.lines = read.count;
  values.comPort = relaxed ? RelaxedPort(lines[1]) : StrictPort(lines[1]);
  // Parsing goes on with an empty port, so the caller's name and the other values are still
  // delivered beside the problem text.
  if (values.comPort.empty()) {
    values.portProblem = "line 1: " + Quoted(lines[1]) +
                         (relaxed ? " is not COMn (n from 0 to 99)"
                                  : " is not COM0:, COM1: or COM2: (set "
                                    "TRESK_DROPFILE=relaxed for this host)");
  }
  // Strict mode keeps blanks as they are, so a graphics line of "GR " is recognised in relaxed
  // mode only.
  auto number = [&](const std::string& line) {
    return relaxed ? Trim(line) : line;
  };
  values.connectSpeed = number(lines[2]);
  values.callerName = lines[10];
  values.callerLocation = lines[11];
  values.minutesLeftText = number(lines[19]);
  std::string graphics = UpperCase(number(lines[20]));
  // The file's GR and NG become the session's "G" and "M"; any other text leaves the default in
  // place.
  if (graphics == "GR" || (relaxed && graphics == "RIP")) {
    values.graphicsMode = "G";
  } else if (graphics == "NG") {
    values.graphicsMode = "M";
  }
  // Port 0 is what makes a call local, in both modes.
  values.localMode = values.comPort == "0";
  return values;
}

DropFileResult ParseDoor32Sys(std::string_view bytes,
                              const SocketCheck& isOpenSocket,
                              bool onHostTerminal) {
  DropFileLines read = Lines(bytes, kDoor32SysLines);
  if (read.count < kDoor32SysLines) {
    return ShortFile(read.count, kDoor32SysLines, "DOOR32.SYS");
  }
  const std::vector<std::string>& lines = read.lines;
  DropFileValues values;
  values.lines = read.count;
  std::string commType = Trim(lines[1]);
  if (commType == "1") {
    values.comPort = "1";
  } else if (commType == "0" || commType == "2") {
    // A handle above 2 that is an open socket here is the caller's; any
    // other handle (0, -1, a closed one) means standard input and output.
    std::string handle = Trim(lines[2]);
    // Nine digits always fit an int, so stoi cannot overflow; anything longer or not purely digits
    // becomes -1 and so falls back to standard input and output.
    int fd = AllDigits(handle) && handle.size() <= 9 ? std::stoi(handle) : -1;
    // The order of the tests matters: the check is called only when it is set and the handle is
    // above 2. A local call on the host's own terminal ignores even an open socket, whereas comm
    // type 2 still uses it.
    bool socket = fd > 2 && isOpenSocket && isOpenSocket(fd) &&
                  !(commType == "0" && onHostTerminal);
    // Handle 5, if it is an open socket, gives "telnet:5"; handle 0 gives "stdio".
    values.lineName = socket ? "telnet:" + std::to_string(fd) : "stdio";
  } else {
    return DropFileError{dos::kDeviceUnavailable, 1,
                         "comm type " + Quoted(lines[1]) +
                             " is not 0 (local), 1 (serial) or 2 (telnet)"};
  }
  values.connectSpeed = Trim(lines[3]);
  values.callerName = lines[6].empty() ? lines[7] : lines[6];
  values.minutesLeftText = Trim(lines[9]);
  std::string emulation = UpperCase(Trim(lines[10]));
  // Numbers and words are both accepted. A value in neither list leaves graphicsMode at its
  // default.
  if (emulation == "0" || emulation == "ASCII") {
    values.graphicsMode = "M";
  } else if (emulation == "1" || emulation == "2" || emulation == "3" ||
             emulation == "4" || emulation == "ANSI" || emulation == "AVATAR" ||
             emulation == "RIP") {
    values.graphicsMode = "G";
  }
  return values;
}

std::string ReadDropFileBytes(FileSystem& files, const std::string& path) {
  return ReadTextFile(files, path, kDoorSysLines);
}

namespace {

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDirectory(FileSystem& files, const std::string& path) {
  FileInfo info;
  // A path that cannot be examined counts as no directory, so FindDropFile treats it as a file
  // name.
  return files.Stat(path, info) == 0 && info.directory;
}

}  // namespace

std::string NoDropFileText(const DropFileChoice& choice, DropFileMode mode) {
  std::string text = choice.path + ": no drop file";
  // Relaxed mode has looked for both names, so the text denies both; strict mode mentions a
  // DOOR32.SYS only when one was found beside the absent file.
  if (mode == DropFileMode::kRelaxed) return text + ", nor a DOOR32.SYS";
  if (choice.door32Beside) {
    return text +
           "; a DOOR32.SYS is there (set TRESK_DROPFILE=relaxed to "
           "read it)";
  }
  return text;
}

DropFileChoice FindDropFile(FileSystem& files, const std::string& workDir,
                            const std::string& dropFileDir,
                            const std::optional<std::string>& given,
                            DropFileMode mode) {
  bool relaxed = mode == DropFileMode::kRelaxed;
  std::string dir = dropFileDir;
  if (given) {
    std::string path = ResolveDosPath(files, workDir, *given);
    if (!IsDirectory(files, path)) {
      // In strict mode a file given by name is read as DOOR.SYS even if it is called DOOR32.SYS.
      // The third value returned says whether the file exists, so an absent one is still reported
      // with its path.
      bool door32 = relaxed && UpperCase(BaseName(path)) == "DOOR32.SYS";
      return {path, door32 ? DropFileKind::kDoor32Sys : DropFileKind::kDoorSys,
              PathExists(files, path)};
    }
    dir = *given;
    // The names below are appended directly, so a given directory needs a closing separator:
    // "node1" becomes "node1/". An empty one stays empty, since a slash would turn it into the
    // root.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  }
  // Each name is looked up once, without regard to case, and DOOR32.SYS
  // only where there is no DOOR.SYS.
  std::string doorSys = ResolveDosPath(files, workDir, dir + "door.sys");
  if (PathExists(files, doorSys)) {
    return {doorSys, DropFileKind::kDoorSys, true, false};
  }
  std::string door32 = ResolveDosPath(files, workDir, dir + "door32.sys");
  if (!relaxed) {
    // Strict mode never chooses DOOR32.SYS; it only notes that one is there, for NoDropFileText.
    return {doorSys, DropFileKind::kDoorSys, false, PathExists(files, door32)};
  }
  if (PathExists(files, door32)) {
    return {door32, DropFileKind::kDoor32Sys, true};
  }
  return {doorSys, DropFileKind::kDoorSys, false};
}

DropFileValues ReadDropFile(FileSystem& files, const DropFileChoice& choice,
                            DropFileMode mode,
                            const SocketCheck& isOpenSocket) {
  std::string bytes = ReadDropFileBytes(files, choice.path);
  DropFileResult result =
      choice.kind == DropFileKind::kDoor32Sys
          ? ParseDoor32Sys(bytes, isOpenSocket, StdinIsOwnSessionTerminal())
          : ParseDoorSys(bytes, mode);
  // The error must be ruled out first, because std::get below throws when the variant holds the
  // other type.
  if (const DropFileError* error = std::get_if<DropFileError>(&result)) {
    throw DosError{error->number, choice.path + " line " +
                                      std::to_string(error->line) + ": " +
                                      error->cause};
  }
  DropFileValues values = std::get<DropFileValues>(std::move(result));
  if (!values.portProblem.empty()) {
    values.portProblem = choice.path + " " + values.portProblem;
  }
  return values;
}

void ApplyDropFile(const DropFileValues& values, CallerSession& session) {
  session.comPort = values.comPort;
  session.lineName = values.lineName;
  session.connectSpeed = values.connectSpeed;
  // The shown speed starts out equal to the connect speed but is a field of its own.
  session.shownSpeed = values.connectSpeed;
  session.callerName = values.callerName;
  session.callerLocation = values.callerLocation;
  session.minutesLeftText = values.minutesLeftText;
  session.graphicsMode = values.graphicsMode;
  session.localMode = values.localMode;
}

}  // namespace tresk
