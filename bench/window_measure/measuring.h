// One whole measured run: its X server, its play directory, the game process.
#pragma once

#include <string>

#include "bench/window_measure/figures.h"
#include "bench/window_measure/options.h"

namespace ormen::measure {

// The figures of one run; false with the reason in `error`.
bool MeasureOnce(const Options& options, Figures& figures, std::string& error);

}  // namespace ormen::measure
