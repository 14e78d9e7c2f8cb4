/*
 * Gives a test its own temporary working directory: the constructor switches the whole process
 * into it, the destructor switches back and deletes it, so nested ones must end in reverse order.
 */
#include "tests/support/play_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace ormen::testing {

namespace fs = std::filesystem;

fs::path DataDir() {
  if (const char* dir = std::getenv("ORMEN_DATA_DIR")) return dir;
  return ORMEN_SOURCE_DATA_DIR;
}

PlayDir::PlayDir(bool with_assets) : previous_(fs::current_path()) {
  std::random_device random;
  path_ = fs::temp_directory_path() /
          ("ormen-test-" + std::to_string(random()) + "-" + std::to_string(random()));
  fs::create_directories(path_);
  if (with_assets) {
    for (const auto& entry : fs::directory_iterator(DataDir())) {
      if (entry.is_regular_file()) fs::copy_file(entry.path(), path_ / entry.path().filename());
    }
  }
  // Comes after the copying, since a relative ORMEN_DATA_DIR counts from the previous directory.
  fs::current_path(path_);
}

PlayDir::~PlayDir() {
  std::error_code ignored;
  // Leaves the directory before deleting it; the error codes keep a filesystem error from throwing
  // out of the destructor.
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string PlayDir::Read(const std::string& name) const { return ReadWholeFile(path_ / name); }

void PlayDir::Write(const std::string& name, const std::string& bytes) const {
  // Replaces whatever the file held; binary mode writes the bytes untranslated.
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool PlayDir::Exists(const std::string& name) const { return fs::exists(path_ / name); }

}  // namespace ormen::testing
