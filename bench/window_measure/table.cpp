/*
 * Prints one set of figures as text and reduces several runs to one set of the same shape, so that
 * PrintTable can show a single run or the medians alike. Figures are looked up by name, with a
 * phase's name and a dot in front for those of a phase. A phase without frames gets no row, and a
 * missing memory figure shows as a dash.
 */
#include "bench/window_measure/table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace ormen::measure {

namespace {

// A figure in MB, or "-" where the phase has none.
std::string MbText(const Figures& figures, const std::string& name) {
  if (!figures.contains(name)) return "-";
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f", Figure(figures, name));
  return text.data();
}

void PrintPhaseRow(const Figures& f, const std::string& phase, const char* label) {
  const std::string p = phase + ".";
  // The frame count stands for the whole phase: without it the row is left out.
  if (!f.contains(p + "frames")) return;
  // The widths here and in the next call must match those of the two heading lines in PrintTable,
  // or the columns shift.
  std::printf("%-9s %7.2f %6.0f %6.1f %5.1f %5.1f %6.1f %6s %6s ", label, Figure(f, p + "seconds"),
              Figure(f, p + "frames"), Figure(f, p + "game_cpu"), Figure(f, p + "bot_cpu"),
              Figure(f, p + "meas_cpu"), Figure(f, p + "x_cpu"), MbText(f, p + "rss_mb").c_str(),
              MbText(f, p + "hwm_mb").c_str());
  std::printf("%6.2f %6.2f %6.2f %6.2f %+6.2f %5.0f\n", Figure(f, p + "nominal_ms"),
              Figure(f, p + "mean_ms"), Figure(f, p + "p50_ms"), Figure(f, p + "p99_ms"),
              Figure(f, p + "worst_ms"), Figure(f, p + "late"));
}

// The middle of the values; of a signed worst deviation, the one of the
// middle size (the larger of the two middle ones for an even count).
double Median(std::vector<double> values, bool by_size) {
  // Sorting by size keeps the signs: 0.5, -3, 2, -1 becomes 0.5, -1, 2, -3, and the middle index 2
  // gives 2.
  std::sort(values.begin(), values.end(), [by_size](double a, double b) {
    return by_size ? std::fabs(a) < std::fabs(b) : a < b;
  });
  const std::size_t middle = values.size() / 2;
  // Two worst deviations are not averaged, since opposite signs would cancel: -3 and 2 would give
  // -0.5, a deviation no run had. The values must not be empty, as index 0 is read even then.
  if (by_size || values.size() % 2 == 1) return values[middle];
  return (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

void PrintTable(const Figures& f, const std::string& heading) {
  std::printf("\n%s\n", heading.c_str());
  std::printf("exec to first frame in the window: %.1f ms\n", Figure(f, "first_frame_ms"));
  // Counting starts at 2 because a period runs from the frame before, which the first frame lacks.
  std::printf("periods of frames 2 to %d (ms):", kFirstFrames + 1);
  for (int i = 2; i <= kFirstFrames + 1; ++i)
    std::printf(" %.2f", Figure(f, "first_period_" + std::to_string(i)));
  std::printf("\n\n");
  std::printf("%-9s %7s %6s %6s %5s %5s %6s %6s %6s %6s %6s %6s %6s %6s %5s\n", "phase", "time",
              "frames", "game", "bot", "meas", "X", "RSS", "HWM", "nomin", "mean", "p50", "p99",
              "worst", "late");
  std::printf("%-9s %7s %6s %6s %5s %5s %6s %6s %6s %6s %6s %6s %6s %6s %5s\n", "", "s", "", "%cpu",
              "%cpu", "%cpu", "%cpu", "MB", "MB", "ms", "ms", "ms", "ms", "ms", "");
  PrintPhaseRow(f, "title", "title");
  PrintPhaseRow(f, "menu", "menu");
  PrintPhaseRow(f, "play", "play");
  PrintPhaseRow(f, "between", " between");
  PrintPhaseRow(f, "pause", "pause");
  // Counts are stored as doubles like the other figures, hence %.0f. The resumed flag is compared
  // with 0.5 because a median over two runs, one with 0 and one with 1, is 0.5, which prints as
  // yes.
  std::printf(
      "\nplay: frames of a game under way (the snake moving, the bot steering); between: the\n"
      "stage changes, game-over screens and game starts of the play phase. game: the game\n"
      "process without bot and meas (the bot's and the measuring's own CPU in that process).\n"
      "Frames in no phase (start-up, banner, end): %.0f of %.0f. The bot: %.0f moves seen,\n"
      "%.0f turns, %.0f screen keys, %.0f moves trapped; stretches of play: %.0f; resumed\n"
      "after the pause: %s.\n",
      Figure(f, "frames_outside"), Figure(f, "frames_shown"), Figure(f, "bot_moves"),
      Figure(f, "bot_turns"), Figure(f, "bot_screen_keys"), Figure(f, "bot_trapped"),
      Figure(f, "play_stretches"), Figure(f, "resumed") >= 0.5 ? "yes" : "no");
  if (Figure(f, "keys_unknown") > 0)
    std::printf("Keys the keyboard could not type: %.0f.\n", Figure(f, "keys_unknown"));
}

Figures Medians(const std::vector<Figures>& runs) {
  Figures medians;
  // The first run decides which names appear, so `runs` must hold at least one. A run that lacks a
  // name is left out of that median instead of counting as zero, and the first run's own value
  // keeps the list from being empty.
  for (const auto& [name, ignored] : runs.front()) {
    std::vector<double> values;
    for (const Figures& run : runs)
      if (run.contains(name)) values.push_back(run.at(name));
    medians[name] = Median(values, name.ends_with(".worst_ms"));
  }
  return medians;
}

}  // namespace ormen::measure
