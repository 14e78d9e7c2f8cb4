/*
 * Turns a run's figures into lines of text for a pipe and back again. The sender writes the error
 * line last, and the parser splits each line at its first space, so names must hold no space.
 */
#include "bench/window_measure/figures.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace ormen::measure {

double Figure(const Figures& figures, const std::string& name) {
  const auto found = figures.find(name);
  return found != figures.end() ? found->second : std::nan("");
}

// Sends the figures as "name value" lines, an error as "error text".
void SendFigures(int fd, const Figures& figures, const std::string& error) {
  std::string text;
  for (const auto& [name, value] : figures) {
    std::array<char, 64> number{};
    // Nine significant digits survive the trip: 1234567.891 arrives as 1234567.89.
    std::snprintf(number.data(), number.size(), "%.9g", value);
    text += name + " " + number.data() + "\n";
  }
  if (!error.empty()) text += "error " + error + "\n";
  // A write may take only part of the text, so the loop goes on from what was accepted.
  for (std::size_t sent = 0; sent < text.size();) {
    const ssize_t wrote = write(fd, text.data() + sent, text.size() - sent);
    if (wrote <= 0) return;
    sent += static_cast<std::size_t>(wrote);
  }
}

// Parses "name value" lines; an "error" line goes to `error`.
Figures ParseFigures(const std::string& text, std::string& error) {
  Figures figures;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Only the first space separates, so an error text keeps its own.
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string name = line.substr(0, space);
    if (name == "error") {
      error = line.substr(space + 1);
    } else {
      figures[name] = std::atof(line.c_str() + space + 1);
    }
  }
  return figures;
}

}  // namespace ormen::measure
