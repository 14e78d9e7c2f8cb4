/*
 * Chooses the directory a run plays in, makes and fills it, and enters it. PreparePlayDir drives
 * the rest: it settles the path and the source of the assets from the request, the environment and
 * the executable's place, then has MakePlayDir do the work on disk. The change of directory comes
 * last, so a relative data directory is still looked up from where the program started. A failure
 * comes back as one line of text in the result, with ok false.
 */
#include "platform/os/play_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/os/file_system.h"

// The build gives the installed layout's path; this is the plain layout's.
#ifndef ORMEN_ASSETS_FROM_PROGRAM
#define ORMEN_ASSETS_FROM_PROGRAM "../share/ormen"
#endif

namespace ormen {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// lstat does not follow links, so a link whose target is gone still counts as present and
// MakePlayDir leaves it alone.
bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// Copies the asset `from` to `to` unless `to` exists by then; a copy
// appears only whole. 0 or the errno (EFBIG for one too large).
int CopyWhole(const std::string& from, const std::string& to) {
  std::string bytes;
  if (const int error = file_system::ReadRegularFile(from, bytes, kLargestAssetBytes); error != 0)
    return error;
  const int error = file_system::CreateWholeFile(to, bytes);
  // EEXIST means the name was taken after the caller looked, for example by a second run starting
  // at the same time; the file there is kept and counts as success.
  return error == EEXIST ? 0 : error;
}

}  // namespace

std::string DefaultPlayDir(const char* xdg_data_home, const char* home) {
  // The test for a leading slash also turns down an empty value, whose first character is the
  // terminating zero.
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/')
    return std::string(xdg_data_home) + "/ormen";
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/ormen";
  return {};
}

std::string FindDataDir(const std::string& program_dir, const std::string& relative_to_program) {
  if (program_dir.empty()) return {};
  for (const std::string& candidate :
       {program_dir + "/" + relative_to_program, program_dir + "/data"}) {
    // One asset stands for the whole set here. With "/usr/bin" and "../share/ormen",
    // "/usr/bin/../share/ormen" is tried before "/usr/bin/data".
    if (Exists(candidate + "/" + kAssetFiles[0])) return candidate;
  }
  return {};
}

std::string ProgramDir() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink adds no terminating zero and cuts a long path without an error, so a result that
  // fills all 4096 bytes may be cut and is taken as unknown.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return file_system::DirectoryOf(path);
}

PlayDirResult MakePlayDir(const std::string& path, const std::string& data_dir, bool copy_assets) {
  PlayDirResult result;
  result.path = path;
  if (const int error = file_system::MakePrivateDirectories(path); error != 0) {
    result.error = "cannot make the play directory " + path + ": " + Reason(error);
    return result;
  }
  // An existing directory may belong to someone else; making files in it takes both write and
  // search permission.
  if (access(path.c_str(), W_OK | X_OK) != 0) {
    result.error = "cannot write in the play directory " + path + ": " + Reason(errno);
    return result;
  }
  if (copy_assets) {
    for (const char* asset : kAssetFiles) {
      const std::string target = path + "/" + asset;
      // Skipped before data_dir is looked at, so a directory that already has its assets passes
      // even when no data directory was found.
      if (Exists(target)) continue;
      if (data_dir.empty()) {
        result.error = "cannot find the game's asset files to copy into " + path +
                       "; name their directory with --data-dir";
        return result;
      }
      if (const int error = CopyWhole(data_dir + "/" + asset, target); error != 0) {
        result.error = "cannot copy " + data_dir + "/" + asset + " into the play directory " +
                       path + ": " + Reason(error);
        return result;
      }
    }
  }
  result.ok = true;
  return result;
}

std::vector<std::string> MissingAssets(const std::string& path) {
  std::vector<std::string> missing;
  for (const char* asset : kAssetFiles)
    if (!Exists(path + "/" + asset)) missing.emplace_back(asset);
  return missing;
}

PlayDirResult PreparePlayDir(const PlayDirRequest& request) {
  std::string path = request.play_dir;
  bool copy = request.copy_assets;
  if (path.empty()) {
    path = DefaultPlayDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    // The player's own directory starts out empty, so it is filled whatever the request says about
    // copying.
    copy = true;
    if (path.empty())
      return {false, {}, "no play directory: neither XDG_DATA_HOME nor HOME is set"};
  }
  const std::string data_dir = request.data_dir.empty()
                                   ? FindDataDir(ProgramDir(), ORMEN_ASSETS_FROM_PROGRAM)
                                   : request.data_dir;
  PlayDirResult result = MakePlayDir(path, data_dir, copy);
  // A data directory named without the copy: the assets are not taken from
  // it behind the player's back, but a play directory without them is told
  // here, before the game's own "palette.pal saknas", with the way to them.
  if (result.ok && !copy && !request.data_dir.empty()) {
    const std::vector<std::string> missing = MissingAssets(path);
    if (!missing.empty()) {
      std::string names;
      for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
      result.ok = false;
      result.error =
          (path == "." ? std::string("the current directory") : "the play directory " + path) +
          " has no " + names + "; --copy-assets copies them in from " + request.data_dir;
      return result;
    }
  }
  if (result.ok && chdir(path.c_str()) != 0) {
    result.ok = false;
    result.error = "cannot enter the play directory " + path + ": " + Reason(errno);
  }
  return result;
}

}  // namespace ormen
