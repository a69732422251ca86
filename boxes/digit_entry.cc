/*
 * Repeats a prompt until one digit is entered; the size test comes first, so an empty line never
 * reaches answer[0].
 */
#include "boxes/digit_entry.h"

#include <string>

#include "door/input.h"

namespace tresk {

char ReadOneDigit(Door& door, const std::function<void()>& printPrompt) {
  for (;;) {
    door.output.pageLineCount = 0;
    printPrompt();
    std::string answer = ReadLine(door);
    if (answer.size() == 1 && answer[0] >= '0' && answer[0] <= '9') {
      return answer[0];
    }
  }
}

}  // namespace tresk
