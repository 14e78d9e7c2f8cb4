// The whole program, from the asset check to its end, in the current directory.
#pragma once

#include "platform/machine/display.h"
#include "platform/machine/language.h"
#include "platform/machine/program_end.h"

namespace ormen {

// The version text shown in the credits footer.
inline constexpr const char* kVersionText = "2.01";

struct ProgramStart {
  // The opening colour show; without it the run starts at the main menu
  // (the page's game after a kept game watched).
  bool title_show = true;
  // The language the run is played in.
  Language language = Language::kSwedish;
};

ProgramResult RunProgram(Display& display, ProgramStart start = {});

}  // namespace ormen
