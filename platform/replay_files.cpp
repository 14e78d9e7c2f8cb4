/*
 * Keeps text files on disk through POSIX calls and file_system, with no state held between calls.
 * Saving tries numbered names until one is free, listing gives bare names without the directory,
 * and reading takes a file's start in pieces. Failures come back as values to check: an empty
 * string with `error` or `ok` set, an empty list, or 0.
 */
#include "platform/replay_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/file_system.h"

namespace ormen {

std::string LocalTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

std::string SaveNewTextFile(const std::string& directory, const std::string& name,
                            const std::string& text, std::string& error) {
  // mkdir makes only the last directory of the path, so a missing parent ends the save here.
  // EEXIST is the ordinary case once a first file has been saved.
  if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot make " + directory + ": " + std::strerror(errno);
    return {};
  }
  // The last four characters are cut unseen, so `name` must end in ".txt": "a.txt" gives "a", then
  // "a-2.txt" up to "a-99.txt".
  const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
  for (int copy = 1; copy < 100; ++copy) {
    const std::string candidate = copy == 1 ? name : stem + "-" + std::to_string(copy) + ".txt";
    const int result = file_system::CreateWholeFile(directory + "/" + candidate, text);
    if (result == 0) return candidate;
    // Only a taken name is worth another try; a different error would meet the next name too. The
    // code is the return value, not errno.
    if (result != EEXIST) {
      error = "cannot save " + directory + "/" + candidate + ": " + std::strerror(result);
      return {};
    }
  }
  error = "cannot save " + directory + "/" + name + ": too many of that name";
  return {};
}

std::vector<std::string> TextFilesIn(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // The size test leaves out a bare ".txt". Names come in readdir's order, which is unsorted.
    if (name.size() > 4 && name[0] != '.' && name.compare(name.size() - 4, 4, ".txt") == 0)
      names.push_back(name);
  }
  closedir(dir);
  return names;
}

std::string ReadFileStart(const std::string& path, std::size_t limit, bool& ok) {
  ok = false;
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return {};
  // In pieces, so that the room taken is the file's, not the limit's.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string bytes;
  for (;;) {
    const std::size_t at = bytes.size();
    // With a limit of 100000 the pieces are 65536 and 34464 bytes, then `wanted` is 0 and the loop
    // ends.
    const std::size_t wanted = std::min(kPiece, limit - at);
    if (wanted == 0) break;
    bytes.resize(at + wanted);
    std::size_t got = 0;
    const int error = file_system::ReadAt(descriptor, reinterpret_cast<std::uint8_t*>(&bytes[at]),
                                          wanted, static_cast<off_t>(at), got);
    bytes.resize(at + got);
    if (error != 0) {
      close(descriptor);
      return {};
    }
    if (got < wanted) break;  // the end of the file
  }
  close(descriptor);
  // Reaching the limit counts as success too, so a result of exactly `limit` bytes may be a longer
  // file cut short.
  ok = true;
  return bytes;
}

void RemoveFileQuietly(const std::string& path) { unlink(path.c_str()); }

std::int64_t ModifiedNanoseconds(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return 0;
  // Widened before the multiplication, so that the product is 64-bit whatever the width of time_t.
  return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

}  // namespace ormen
