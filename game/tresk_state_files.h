#ifndef TRESK_GAME_TRESK_STATE_FILES_H_
#define TRESK_GAME_TRESK_STATE_FILES_H_

// The game's files in the working directory: TRESK.SYS (open or closed),
// TRESK.DAT (the sysop's settings), LASTPLAY.DAT (the last player) and the
// bulletin tresk.bul. A missing or short file throws DosError (53, 62); a
// number of TRESK.DAT outside the 16-bit signed range throws 6.

#include <random>
#include <string>
#include <string_view>

#include "door/door.h"
#include "formats/text_file.h"
#include "game/tresk_state.h"
#include "platform/dos_files.h"

namespace tresk {

// True when the first line of TRESK.SYS, upper-cased, is "OPEN".
bool LoadTreskStatus(Door& door);
// The same for the bytes of TRESK.SYS; `name` names the file in errors.
bool ParseTreskStatus(std::string_view bytes,
                      const std::string& name = "TRESK.SYS");

// Fills `state` from TRESK.DAT and LASTPLAY.DAT. Combination numbers outside
// 1 to 99 become 1; three numbers from 1 to 98 are drawn from `random` in
// every case and replace the combination when the scrambler is on.
void LoadTreskState(Door& door, std::mt19937& random, TreskState& state);

// The bytes of TRESK.DAT into `state`: the combination as written, the
// contents, the two switches and the two limits. The fields before a fault
// keep what was parsed; nothing else of `state` is touched.
void ParseTreskDat(std::string_view bytes, TreskState& state,
                   const std::string& name = "TRESK.DAT");

// The first line of the bytes of LASTPLAY.DAT.
std::string ParseLastPlayer(std::string_view bytes,
                            const std::string& name = "LASTPLAY.DAT");

// Writes "OPEN" to TRESK.SYS, replacing it whole; nothing in a local test
// run.
void MarkTreskOpen(Door& door);

// Writes `callerName` to LASTPLAY.DAT, replacing it whole; nothing when the
// port is "0".
void SaveLastPlayer(Door& door, const std::string& callerName);

// tresk.bul, open for reading line by line.
TextReader OpenBulletin(Door& door);

// A whole number of TRESK.DAT: the number the line begins with, rounded to
// the nearest whole number; throws DosError 6 outside -32768 to 32767.
int TreskDatNumber(const std::string& line);

}  // namespace tresk

#endif  // TRESK_GAME_TRESK_STATE_FILES_H_
