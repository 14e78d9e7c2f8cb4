/*
 * Saves text files under names not yet taken, lists them, and reads a file line by line within a
 * size limit. In LineFile the constructor opens and checks the file, and Next cuts lines out of a
 * buffer that ReadPiece refills when no full line is left. Errors end in Fail, which closes the
 * descriptor and marks the end, so that later calls of Next return false.
 */
#include "platform/os/replay_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/os/file_system.h"

namespace ormen {

// Fields run from year to second with fixed widths, so these texts sort by local time. Two calls
// within a second give the same text.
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
  if (const int made = file_system::MakePrivateDirectories(directory); made != 0) {
    error = "cannot make " + directory + ": " + std::strerror(made);
    return {};
  }
  // Takes the last four characters to be ".txt" without checking. "a.txt" is followed by "a-2.txt"
  // and so on up to "a-99.txt".
  const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
  for (int copy = 1; copy < 100; ++copy) {
    const std::string candidate = copy == 1 ? name : stem + "-" + std::to_string(copy) + ".txt";
    // Existence is not asked beforehand; the creation itself decides, so two processes cannot both
    // take one name.
    const int result = file_system::CreateWholeFile(directory + "/" + candidate, text);
    if (result == 0) return candidate;
    if (result != EEXIST) {
      error = "cannot save " + directory + "/" + candidate + ": " + std::strerror(result);
      return {};
    }
  }
  error = "cannot save " + directory + "/" + name + ": too many of that name";
  return {};
}

// The names come in the directory's own order, unsorted. A directory that cannot be opened looks
// the same as one without text files.
std::vector<std::string> TextFilesIn(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() > 4 && name[0] != '.' && name.compare(name.size() - 4, 4, ".txt") == 0)
      names.push_back(name);
  }
  closedir(dir);
  return names;
}

LineFile::LineFile(const std::string& path, std::size_t largest) : largest_(largest) {
  std::string error = Open(path);
  if (!error.empty()) Fail(std::move(error));
}

// After a failed fstat or an oversized file the descriptor is still open; the constructor passes
// the text to Fail, which closes it.
std::string LineFile::Open(const std::string& path) {
  int error = 0;
  descriptor_ = file_system::OpenRegular(path, O_RDONLY | O_CLOEXEC, 0, error);
  if (descriptor_ < 0) {
    return file_system::ErrorReason(error, path);
  }
  struct stat status {};
  if (fstat(descriptor_, &status) != 0) return std::strerror(errno);
  if (static_cast<std::uintmax_t>(status.st_size) > largest_) {
    too_large_ = true;
    return std::to_string(status.st_size) + " bytes";
  }
  return {};
}

LineFile::~LineFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

void LineFile::Fail(std::string error) {
  error_ = std::move(error);
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  at_end_ = true;
}

// Erasing and resizing move the buffer's content, so a line given by Next is valid only until Next
// is called again.
bool LineFile::ReadPiece() {
  constexpr std::size_t kPiece = 64 * 1024;
  // What was given as lines goes first, so that the buffer holds a piece and
  // the line being read, never the file.
  buffer_.erase(0, start_);
  start_ = 0;
  const std::size_t at = buffer_.size();
  buffer_.resize(at + kPiece);
  std::size_t got = 0;
  const int error = file_system::ReadAt(descriptor_, reinterpret_cast<std::uint8_t*>(&buffer_[at]),
                                        kPiece, static_cast<off_t>(read_), got);
  buffer_.resize(at + got);
  read_ += got;
  if (error != 0) {
    Fail(std::strerror(error));
    return false;
  }
  if (read_ > largest_) {  // the file grew while it was read
    too_large_ = true;
    Fail("over " + std::to_string(largest_) + " bytes");
    return false;
  }
  // A file of exactly one piece fills the first read, and its end is noticed only by a second one
  // that gets 0 bytes.
  if (got < kPiece) at_end_ = true;
  return true;
}

bool LineFile::Next(std::string_view& line) {
  std::size_t searched = start_;
  for (;;) {
    const std::size_t end = buffer_.find('\n', searched);
    if (end != std::string::npos) {
      line = std::string_view(buffer_).substr(start_, end - start_);
      start_ = end + 1;
      return true;
    }
    if (at_end_) {
      // The last line may lack its newline and is still given. After an error, what remains in the
      // buffer is not given as a line.
      if (!error_.empty() || start_ >= buffer_.size()) return false;
      line = std::string_view(buffer_).substr(start_);
      start_ = buffer_.size();
      return true;
    }
    // The unfinished line holds no newline, so it is not searched again. ReadPiece moves it to the
    // front: with `start_` 10 and 15 bytes held, the search goes on at 5.
    searched = buffer_.size() - start_;
    if (!ReadPiece()) return false;
  }
}

void RemoveFileQuietly(const std::string& path) { unlink(path.c_str()); }

std::int64_t ModifiedNanoseconds(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return 0;
  // Widened before multiplying, so that the product is computed in 64 bits.
  return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

}  // namespace ormen
