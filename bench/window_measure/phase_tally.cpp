/*
 * Gathers the frames of one phase and turns them into named figures. Add sums times and CPU ticks
 * frame by frame, TakeMemory records the process's memory when called, and AddTallyFigures derives
 * percentages, means and quantiles from the totals.
 */
#include "bench/window_measure/phase_tally.h"

#include <algorithm>
#include <cmath>

#include "bench/window_measure/clock.h"
#include "bench/window_measure/proc_cpu.h"

namespace ormen::measure {

// The names stand in the order of the Phase values, which index them.
const char* PhaseName(Phase phase) {
  constexpr std::array<const char*, 5> kNames = {"title", "menu", "play", "between", "pause"};
  return kNames[static_cast<std::size_t>(phase)];
}

void PhaseTally::Add(const FrameSample& frame) {
  const double period_ms = static_cast<double>(frame.period_ns) / 1e6;
  nominal_ms = static_cast<double>(frame.nominal_ns) / 1e6;
  periods_ms.push_back(period_ms);
  wall_ns += frame.period_ns;
  bot_ns += frame.bot_ns;
  meas_ns += frame.meas_ns;
  game_ticks += frame.game_ticks;
  x_ticks += frame.x_ticks;
  // Late means longer than one and a half nominal periods, in whole numbers: at a nominal 10 ms,
  // 15 ms is not late but 16 ms is.
  if (2 * frame.period_ns > 3 * frame.nominal_ns) ++late;
  const double deviation = period_ms - nominal_ms;
  // Compares sizes but keeps the sign, so a frame that came far too early shows as negative.
  if (std::fabs(deviation) > std::fabs(worst_ms)) worst_ms = deviation;
}

double PhaseTally::Seconds() const { return static_cast<double>(wall_ns) / kNsPerSecond; }

void PhaseTally::TakeMemory() {
  rss_kb = OwnStatusKb("VmRSS");
  hwm_kb = OwnStatusKb("VmHWM");
}

// Takes a copy, so sorting leaves the caller's periods in frame order.
double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Nearest rank, counted from 1: of 10 values, 0.50 picks the 5th and 0.99 the 10th. The clamp
  // keeps rank 0 from reaching before the first value.
  const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void AddTallyFigures(const std::string& name, const PhaseTally& tally, double ticks_per_second,
                     Figures& figures) {
  // A phase without frames adds no figures, which also avoids dividing by zero below.
  if (tally.periods_ms.empty()) return;
  const double wall = static_cast<double>(tally.wall_ns);
  const double game_ns = static_cast<double>(tally.game_ticks) / ticks_per_second * kNsPerSecond;
  const double x_ns = static_cast<double>(tally.x_ticks) / ticks_per_second * kNsPerSecond;
  const double own_ns = static_cast<double>(tally.bot_ns + tally.meas_ns);
  double sum = 0;
  for (const double period : tally.periods_ms) sum += period;
  const std::string p = name + ".";
  figures[p + "seconds"] = tally.Seconds();
  figures[p + "frames"] = static_cast<double>(tally.periods_ms.size());
  // The process's ticks include the bot and the measurement, so their time is taken off.
  figures[p + "game_cpu"] = 100.0 * (game_ns - own_ns) / wall;
  figures[p + "bot_cpu"] = 100.0 * static_cast<double>(tally.bot_ns) / wall;
  figures[p + "meas_cpu"] = 100.0 * static_cast<double>(tally.meas_ns) / wall;
  figures[p + "x_cpu"] = 100.0 * x_ns / wall;
  // A negative reading is left out rather than sent as a figure.
  if (tally.rss_kb >= 0) figures[p + "rss_mb"] = static_cast<double>(tally.rss_kb) / 1024.0;
  if (tally.hwm_kb >= 0) figures[p + "hwm_mb"] = static_cast<double>(tally.hwm_kb) / 1024.0;
  figures[p + "nominal_ms"] = tally.nominal_ms;
  figures[p + "mean_ms"] = sum / static_cast<double>(tally.periods_ms.size());
  figures[p + "p50_ms"] = Quantile(tally.periods_ms, 0.50);
  figures[p + "p99_ms"] = Quantile(tally.periods_ms, 0.99);
  figures[p + "worst_ms"] = tally.worst_ms;
  figures[p + "late"] = static_cast<double>(tally.late);
}

}  // namespace ormen::measure
