/*
 * Checks only the text of line names and timeouts; nothing is opened or looked up, so a name that
 * passes can still fail to open.
 */
#include "platform/line_name.h"

#include <cstdlib>
#include <string_view>

namespace tresk {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The digit limit also keeps atoi within int: nine digits reach at most 999999999.
bool IsNumber(std::string_view text, size_t maxDigits) {
  return !text.empty() && text.size() <= maxDigits &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string LineNameProblem(const std::string& lineName) {
  for (std::string_view kind : {"fd:", "telnet:"}) {
    if (!StartsWith(lineName, kind)) continue;
    if (IsNumber(std::string_view(lineName).substr(kind.size()), 9)) return "";
    return "no descriptor number after " + std::string(kind);
  }
  if (!StartsWith(lineName, "tcp:")) return "";
  std::string_view rest = std::string_view(lineName).substr(4);
  // The last colon splits off the port, so in "[::1]:23" the earlier colons stay with the host.
  size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    return "not tcp:HOST:PORT";
  }
  std::string_view port = rest.substr(colon + 1);
  // Five digits still admit 65536 to 99999, hence the second test.
  if (!IsNumber(port, 5) || std::atoi(std::string(port).c_str()) > 65535) {
    return "no port number after tcp:HOST:";
  }
  return "";
}

int ConnectTimeoutSeconds(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  // "0" gives the same result as text that is no number.
  return IsNumber(value, 9) ? std::atoi(std::string(value).c_str()) : 0;
}

}  // namespace tresk
