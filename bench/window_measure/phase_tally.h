// The phases of a run and what their frames add up to: the periods, the CPU
// of the game process and of the X server, the memory as each phase ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/window_measure/figures.h"

namespace ormen::measure {

enum class Phase { Title, Menu, Play, Between, Pause };
constexpr std::array<Phase, 5> kPhases = {Phase::Title, Phase::Menu, Phase::Play, Phase::Between,
                                          Phase::Pause};
const char* PhaseName(Phase phase);

// One shown frame: its period (since the frame before), the nominal period
// of its mode, and the CPU spent since the frame before.
struct FrameSample {
  std::int64_t period_ns = 0;
  std::int64_t nominal_ns = 0;
  long game_ticks = 0;       // the game process, all threads
  long x_ticks = 0;          // the X server
  std::int64_t bot_ns = 0;   // the bot's share of the game process
  std::int64_t meas_ns = 0;  // the measuring's share of the game process
};

// What the frames of one phase add up to.
struct PhaseTally {
  std::vector<double> periods_ms;
  std::int64_t wall_ns = 0;
  std::int64_t bot_ns = 0;
  std::int64_t meas_ns = 0;
  long game_ticks = 0;
  long x_ticks = 0;
  long late = 0;
  double worst_ms = 0;  // the deviation from the nominal period largest in size, signed
  double nominal_ms = 0;
  long rss_kb = -1;
  long hwm_kb = -1;

  void Add(const FrameSample& frame);
  double Seconds() const;
  // The memory as the phase ends.
  void TakeMemory();
};

// The value at fraction `q` of the sorted values (nearest rank).
double Quantile(std::vector<double> values, double q);

// The figures of a phase, named "NAME.seconds", "NAME.game_cpu" and so on.
void AddTallyFigures(const std::string& name, const PhaseTally& tally, double ticks_per_second,
                     Figures& figures);

}  // namespace ormen::measure
