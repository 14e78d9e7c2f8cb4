// The replays' files in the play directory: kept apart from the game's own
// file services, which emulate what the game's files need. A replay is saved
// whole or not at all (a new file renamed over), never half.
#pragma once

#include <cstdint>
#include <string>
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

// The first `limit` bytes of a file ("" when it cannot be read), or the
// whole file; `ok` tells whether it could be read.
std::string ReadFileStart(const std::string& path, std::size_t limit, bool& ok);

void RemoveFileQuietly(const std::string& path);

// When the file was last written, in nanoseconds since 1970 (0 if unknown).
std::int64_t ModifiedNanoseconds(const std::string& path);

}  // namespace ormen
