// A settings file as a sysop's editor, or anything else, may leave it.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "formats/settings_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tresk::fuzz::Check;
  std::string_view bytes = tresk::fuzz::Bytes(data, size);
  tresk::ParsedSettings parsed = tresk::ParseSettingsFile(bytes);
  std::set<std::string> names;
  // Starting at 0 makes the first setting prove that its line number is at least 1.
  int lastLine = 0;
  for (const tresk::SettingLine& s : parsed.settings) {
    // The lookup must give back the very same text, so a name has to be stored in the spelling the
    // lookup returns.
    Check(tresk::KnownSettingName(s.name) == s.name, "a setting the door has");
    Check(names.insert(s.name).second, "each name once");
    Check(s.line > lastLine, "lines in order");
    lastLine = s.line;
    Check(!s.value.empty() && s.value.size() <= tresk::kMaxSettingsLine,
          "a value is there and bounded");
    for (char c : s.value) {
      // Where char is signed, bytes from 128 up would be negative and fail the test against 32; as
      // unsigned values they pass as ordinary text.
      auto byte = static_cast<unsigned char>(c);
      Check((byte >= 32 || c == '\t') && byte != 127,
            "no control character in a value");
    }
    // front and back need a value that is not empty, which the check above has settled by aborting
    // otherwise.
    Check(s.value.front() != ' ' && s.value.back() != ' ' &&
              s.value.front() != '\t' && s.value.back() != '\t',
          "a value without blanks around it");
  }
  if (parsed.problem) {
    Check(parsed.problem->line == 0 || parsed.problem->line > lastLine,
          "the problem comes after the lines kept");
    Check(!parsed.problem->why.empty() && parsed.problem->why.size() < 200,
          "a reason, short");
  }
  if (bytes.size() > tresk::kMaxSettingsFileBytes) {
    Check(parsed.problem && parsed.problem->line == 0, "a file too large");
  }
  return 0;
}
