/*
 * Makes a temporary folder in the constructor, fills its play directory on request and deletes it
 * all in the destructor. An empty path_ marks a folder that was never made, and both later steps
 * check for it.
 */
#include "bench/window_measure/run_dir.h"

#include <stdlib.h>

#include <fstream>
#include <system_error>

namespace ormen::measure {

namespace fs = std::filesystem;

RunDir::RunDir() {
  std::string name = (fs::temp_directory_path() / "ormen-measure-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place.
  if (mkdtemp(name.data()) != nullptr) path_ = name;
}
RunDir::~RunDir() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

bool RunDir::PreparePlay(const fs::path& data_dir, int difficulty, std::string& error) const {
  if (path_.empty()) {
    error = "cannot make a temporary folder";
    return false;
  }
  std::error_code failed;
  fs::create_directory(Play(), failed);
  for (const char* file : {"palette.pal", "vilbor.img", "2.img"}) {
    // The first pass also catches an error left by create_directory.
    if (!failed) fs::copy_file(data_dir / file, Play() / file, failed);
    if (failed) {
      error = "cannot copy " + (data_dir / file).string() + ": " + failed.message();
      return false;
    }
  }
  std::ofstream(Play() / "namn.dat", std::ios::binary) << "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n"
                                                       << difficulty << "\r\n";
  return true;
}

}  // namespace ormen::measure
