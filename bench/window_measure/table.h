// The table of a run's figures, and the medians of several runs.
#pragma once

#include <string>
#include <vector>

#include "bench/window_measure/figures.h"

namespace ormen::measure {

// Prints the figures under `heading`: the start, a row a phase, the bot's counts.
void PrintTable(const Figures& f, const std::string& heading);

// The median of each figure over the runs.
Figures Medians(const std::vector<Figures>& runs);

}  // namespace ormen::measure
