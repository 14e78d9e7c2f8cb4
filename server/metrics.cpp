/*
 * Keeps named families of values in sorted maps, one value for each label text, and writes them
 * out as Prometheus text. One mutex guards the state, and Render runs the collectors first so that
 * their figures are current.
 */
#include "server/metrics.h"

#include <cmath>
#include <cstdio>

namespace ormen::world {

void Metrics::Describe(const std::string& name, const std::string& type, const std::string& help) {
  std::lock_guard lock(mutex_);
  // Values already recorded under the name are kept.
  Family& family = families_[name];
  family.type = type;
  family.help = help;
}

void Metrics::Add(const std::string& name, const std::string& labels, double by) {
  std::lock_guard lock(mutex_);
  // A new name or label text starts at 0.
  families_[name].values[labels] += by;
}

void Metrics::Set(const std::string& name, const std::string& labels, double value) {
  std::lock_guard lock(mutex_);
  Family& family = families_[name];
  // Without a help text the family counts as undescribed, and its default type, counter, would be
  // wrong here.
  if (family.help.empty()) family.type = "gauge";
  family.values[labels] = value;
}

void Metrics::AddCollector(std::function<void(Metrics&)> collect) {
  std::lock_guard lock(mutex_);
  collectors_.push_back(std::move(collect));
}

double Metrics::Value(const std::string& name, const std::string& labels) const {
  std::lock_guard lock(mutex_);
  const auto family = families_.find(name);
  if (family == families_.end()) return 0;
  const auto value = family->second.values.find(labels);
  return value == family->second.values.end() ? 0 : value->second;
}

std::string Metrics::Render() {
  std::vector<std::function<void(Metrics&)>> collectors;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the collectors run without the lock: they call Set, which takes this same
    // mutex and would deadlock.
    collectors = collectors_;
  }
  for (const auto& collect : collectors) collect(*this);
  std::lock_guard lock(mutex_);
  std::string text;
  for (const auto& [name, family] : families_) {
    if (!family.help.empty()) text += "# HELP " + name + " " + family.help + "\n";
    text += "# TYPE " + name + " " + family.type + "\n";
    if (family.values.empty()) text += name + " 0\n";
    for (const auto& [labels, value] : family.values) {
      char number[64];
      // Whole numbers are written in full: 1234567890 would become 1.23456789e+09 in the other
      // format.
      if (std::floor(value) == value && std::fabs(value) < 1e15)
        std::snprintf(number, sizeof number, "%.0f", value);
      else
        std::snprintf(number, sizeof number, "%.9g", value);
      text += name + (labels.empty() ? "" : "{" + labels + "}") + " " + number + "\n";
    }
  }
  return text;
}

// Each character is looked at once, so an added backslash is not escaped again: a"b becomes a\"b.
std::string Metrics::Escape(const std::string& value) {
  std::string out;
  for (const char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace ormen::world
