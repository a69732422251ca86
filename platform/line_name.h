#ifndef TRESK_PLATFORM_LINE_NAME_H_
#define TRESK_PLATFORM_LINE_NAME_H_

// Whether a line's name, as --line, a port setting or a settings file
// gives it, names a line of its kind.

#include <string>

namespace tresk {

// Why `lineName` names no line ("fd:" or "telnet:" without a descriptor
// number, "tcp:" without HOST:PORT), or "" when it names one of its kind:
// any other text is a device's path.
std::string LineNameProblem(const std::string& lineName);

}  // namespace tresk

#endif  // TRESK_PLATFORM_LINE_NAME_H_
