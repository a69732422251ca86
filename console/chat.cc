#include "console/chat.h"

namespace tresk {

void SysopChat(Door&) {}

}  // namespace tresk
