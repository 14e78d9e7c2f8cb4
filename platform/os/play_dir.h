// The play directory: where the game keeps its highscores and settings and
// reads its asset files. Before the program starts it is made if missing,
// given the asset files it lacks from the installed data directory, and
// entered; the game then runs in its current directory as always.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace ormen {

// The files the game reads and never writes, installed with the program.
inline constexpr std::array<const char*, 3> kAssetFiles = {"palette.pal", "vilbor.img", "2.img"};
// The largest asset file copied into a play directory: the game reads none
// larger (presentation/palette.h, presentation/title.h), so a larger one is
// refused by its size before a byte of it is read.
inline constexpr std::size_t kLargestAssetBytes = 64 * 1024;

struct PlayDirRequest {
  std::string play_dir;      // empty: the player's own (DefaultPlayDir)
  std::string data_dir;      // empty: found beside the program (FindDataDir)
  bool copy_assets = false;  // copy into a named play_dir too
};

struct PlayDirResult {
  bool ok = false;
  std::string path;   // the directory entered
  std::string error;  // why not, naming the directory: one line
};

// ${XDG_DATA_HOME}/ormen, or ${HOME}/.local/share/ormen when XDG_DATA_HOME is
// unset, empty or relative (which the XDG rules say to ignore). Null
// arguments stand for unset variables; empty when neither gives a path.
std::string DefaultPlayDir(const char* xdg_data_home, const char* home);

// The asset directory of an installed program: `relative_to_program` (the
// installed layout's path from the programs' directory to the data) under
// `program_dir`, else data/ beside the program as in the build tree. The
// first that holds palette.pal; empty when none does.
std::string FindDataDir(const std::string& program_dir, const std::string& relative_to_program);

// The directory of the running program's executable ("" if unknown).
std::string ProgramDir();

// Makes the directory with any missing parents (each new one with mode 0700),
// copies each asset file that is missing there from `data_dir` (an existing
// file is never replaced, a file appears only whole, and one over
// kLargestAssetBytes is not copied), and checks that the game can write
// there. Does not enter it.
PlayDirResult MakePlayDir(const std::string& path, const std::string& data_dir, bool copy_assets);

// The asset files (kAssetFiles, in order) that the directory lacks.
std::vector<std::string> MissingAssets(const std::string& path);

// Everything for a run: the play directory chosen by the request and the
// environment, made and filled as above, and entered. A data directory
// named without the copy, for a play directory that lacks asset files, is a
// fault that names the files and the directory, and tells of --copy-assets.
PlayDirResult PreparePlayDir(const PlayDirRequest& request);

}  // namespace ormen
