// The figures /metrics shows, in Prometheus' text format: counters and
// gauges by name and labels. Every part of the server may add its own (the
// HTTP front counts requests; the verifier its jobs and their time, its
// queue's depth; the store its time); all calls are safe from any thread.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ormen::world {

class Metrics {
 public:
  // Names a metric before it is first set, so that it is shown even at 0.
  // `type` is "counter" or "gauge".
  void Describe(const std::string& name, const std::string& type, const std::string& help);
  // Adds `by` to a counter; `labels` as Prometheus writes them inside braces,
  // e.g. `route="/healthz",status="200"` ("" for none).
  void Add(const std::string& name, const std::string& labels = "", double by = 1);
  // Sets a gauge.
  void Set(const std::string& name, const std::string& labels, double value);
  // Called at each rendering first, to set gauges read only then (a queue's
  // depth, say).
  void AddCollector(std::function<void(Metrics&)> collect);

  double Value(const std::string& name, const std::string& labels = "") const;
  std::string Render();

  // A label value escaped as Prometheus reads it (\\, \", \n).
  static std::string Escape(const std::string& value);

 private:
  struct Family {
    std::string type = "counter";
    std::string help;
    std::map<std::string, double> values;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Family> families_;
  std::vector<std::function<void(Metrics&)>> collectors_;
};

}  // namespace ormen::world
