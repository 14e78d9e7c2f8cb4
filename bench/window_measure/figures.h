// The figures of a run by name, as the game process sends them through its
// pipe ("name value" lines, an error as "error text") and the table prints them.
#pragma once

#include <map>
#include <string>

namespace ormen::measure {

using Figures = std::map<std::string, double>;

// The first frames in the window, whose periods are sent one by one
// ("first_period_2" onwards).
inline constexpr int kFirstFrames = 10;

// The figure of that name; NaN when the run has none.
double Figure(const Figures& figures, const std::string& name);

// Sends the figures, and the error when there is one, to `fd`.
void SendFigures(int fd, const Figures& figures, const std::string& error);
// Parses what SendFigures sent; an "error" line goes to `error`.
Figures ParseFigures(const std::string& text, std::string& error);

}  // namespace ormen::measure
