// The replays' files in the play directory: kept apart from the game's own
// file services, which emulate what the game's files need. A replay is saved
// whole or not at all (a new file renamed over), never half.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ormen {

// The local time as "YYYYMMDD-HHMMSS".
std::string LocalTimestamp();

// Saves `text` as `directory`/`name`, making the directory (0700) when it is
// missing; an existing file of that name is not replaced: "-2", "-3" ...
// go before ".txt". The name saved under, or "" with `error` set.
std::string SaveNewTextFile(const std::string& directory, const std::string& name,
                            const std::string& text, std::string& error);

// The names of the ".txt" files in `directory` (none when it is missing).
std::vector<std::string> TextFilesIn(const std::string& directory);

// A file read a line at a time, a piece at a time: what it holds is one
// piece and the longest line, however long the file. Only a regular file of
// at most `largest` bytes is read, its size asked before any byte is, so
// that a file too large costs nothing; opening never waits (a FIFO, a
// device: file_system::OpenRegular).
class LineFile {
 public:
  LineFile(const std::string& path, std::size_t largest);
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // Why the file cannot be read (the system's reason, "not a regular file",
  // or, with TooLarge(), its size); empty while it can.
  const std::string& Error() const { return error_; }
  bool TooLarge() const { return too_large_; }

  // The next line, without its "\n" (the last may have none), valid until
  // the next call. False after the last line, or when a read fails (Error()
  // then tells why).
  bool Next(std::string_view& line);

 private:
  // Opens the file: "" or why it cannot be read.
  std::string Open(const std::string& path);
  bool ReadPiece();
  void Fail(std::string error);

  int descriptor_ = -1;
  std::size_t largest_;
  std::string buffer_;     // bytes read and not yet given as lines
  std::size_t start_ = 0;  // of the next line in buffer_
  std::size_t read_ = 0;   // bytes read from the file so far
  bool at_end_ = false;
  bool too_large_ = false;
  std::string error_;
};

void RemoveFileQuietly(const std::string& path);

// When the file was last written, in nanoseconds since 1970 (0 if unknown).
std::int64_t ModifiedNanoseconds(const std::string& path);

}  // namespace ormen
