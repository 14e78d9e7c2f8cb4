// The whole program, from the asset check to its end, in the current directory.
#pragma once

#include "platform/machine/display.h"
#include "platform/machine/program_end.h"

namespace ormen {

// The version text shown in the credits footer.
inline constexpr const char* kVersionText = "2.01";

ProgramResult RunProgram(Display& display);

}  // namespace ormen
