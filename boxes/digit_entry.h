#ifndef TRESK_BOXES_DIGIT_ENTRY_H_
#define TRESK_BOXES_DIGIT_ENTRY_H_

// The one-digit prompts of a box combination.

#include <functional>

#include "door/door.h"

namespace tresk {

// Prints the prompt with `printPrompt` and reads a line, again and again
// without a message, until the answer is exactly one digit from 0 to 9;
// returns that digit.
char ReadOneDigit(Door& door, const std::function<void()>& printPrompt);

}  // namespace tresk

#endif  // TRESK_BOXES_DIGIT_ENTRY_H_
