#include "door/caller_session.h"
#include "formats/text.h"
#include "formats/text_file.h"
#include "platform/dos_files.h"

namespace tresk {

void ReadDropFile(FileSystem& files, const std::string& path,
                  CallerSession& session) {
  TextReader reader(files, path);
  std::string lines[53];
  for (int n = 1; n <= 52; ++n) lines[n] = reader.Required();

  const std::string& port = lines[1];
  if (port == "COM0:") {
    session.comPort = "0";
  } else if (port == "COM1:") {
    session.comPort = "1";
  } else if (port == "COM2:") {
    session.comPort = "2";
  } else {
    session.comPort.clear();
  }
  session.connectSpeed = lines[2];
  session.shownSpeed = lines[2];
  session.callerName = lines[10];
  session.callerLocation = lines[11];
  session.minutesLeftText = lines[19];
  std::string graphics = UpperCase(lines[20]);
  if (graphics == "GR") {
    session.graphicsMode = "G";
  } else if (graphics == "NG") {
    session.graphicsMode = "M";
  } else {
    session.graphicsMode.clear();
  }
  session.localMode = session.comPort == "0";
}

}  // namespace tresk
