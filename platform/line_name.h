#ifndef TRESK_PLATFORM_LINE_NAME_H_
#define TRESK_PLATFORM_LINE_NAME_H_

// Whether a line's name, as --line, a port setting or a settings file
// gives it, names a line of its kind.

#include <string>
#include <string_view>

namespace tresk {

// Why `lineName` names no line ("fd:" or "telnet:" without a descriptor
// number, "tcp:" without HOST:PORT), or "" when it names one of its kind:
// any other text is a device's path.
std::string LineNameProblem(const std::string& lineName);

// The seconds a tcp: line's connection may take, from
// TRESK_CONNECT_TIMEOUT's `value`: a whole number from 1 (at most nine
// digits), blanks around it allowed. 0 when it is none.
int ConnectTimeoutSeconds(std::string_view value);

}  // namespace tresk

#endif  // TRESK_PLATFORM_LINE_NAME_H_
