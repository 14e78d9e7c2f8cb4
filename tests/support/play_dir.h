// A fresh, empty working directory for a test, removed again afterwards. The
// program reads and writes its files in the current directory, so each test
// that runs it gets one of these.
#pragma once

#include <filesystem>
#include <string>

namespace ormen::testing {

class PlayDir {
 public:
  // with_assets: copy the asset files of data/ into the directory.
  explicit PlayDir(bool with_assets = true);
  ~PlayDir();
  PlayDir(const PlayDir&) = delete;
  PlayDir& operator=(const PlayDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The whole contents of a file of the directory ("" when there is none).
  std::string Read(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  bool Exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// The folder of the asset files (data/ of the source tree).
std::filesystem::path DataDir();

// The whole contents of any file ("" when there is none).
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace ormen::testing
