#include "console/drop_to_shell.h"

namespace tresk {

void DropToDos(Door&) {}

}  // namespace tresk
