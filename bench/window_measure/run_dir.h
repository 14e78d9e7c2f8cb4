// A folder of the run's own, removed again at the end: the play directory
// (the three asset files and a namn.dat with the Difficulty) and the X
// server's log.
#pragma once

#include <filesystem>
#include <string>

namespace ormen::measure {

class RunDir {
 public:
  RunDir();
  ~RunDir();
  RunDir(const RunDir&) = delete;
  RunDir& operator=(const RunDir&) = delete;

  // Fills the play directory; the reason in `error` when it cannot.
  bool PreparePlay(const std::filesystem::path& data_dir, int difficulty, std::string& error) const;
  std::filesystem::path Play() const { return path_ / "play"; }
  std::filesystem::path XLog() const { return path_ / "xvfb.log"; }

 private:
  std::filesystem::path path_;
};

}  // namespace ormen::measure
