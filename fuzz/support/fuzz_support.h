// What every fuzz target shares: reporting a finding so that libFuzzer keeps
// the input, a play directory of the process's own that each input starts
// afresh, the asset files of data/ and the messages of the file services.
// Each target runs the game's readers inside RunToEnd on a HeadlessDisplay, as
// the program does, so that a fatal stop (a file the reader rejects) comes
// back as a result with its message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/game.h"
#include "platform/files/files.h"
#include "platform/machine/program_end.h"

namespace ormen::fuzz {

// The input as bytes.
inline std::string_view InputBytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Tells what the target found on standard error and aborts: libFuzzer takes
// the abort as a crash and writes the input out as a reproducer.
[[noreturn]] void Finding(const std::string& what);

// Tells `what` on standard error when ORMEN_FUZZ_VERBOSE is set: how a run
// went, for a look at a reproducer.
void Note(const std::string& what);

// Finding(what) unless `condition` holds.
inline void Require(bool condition, const char* what) {
  if (!condition) Finding(what);
}

// Reads `bytes` from the start with `read` (a field or line reader at a
// TextCursor) until a read is not Ok, giving each read to `check` as (from,
// status, value, next). Every read moves on by at least one byte, so more
// reads than there are bytes is a finding of its own.
template <typename Value, typename Read, typename Check>
void ReadToTheEnd(std::string_view bytes, const char* what, Read read, Check check) {
  TextCursor cursor{bytes, 0};
  for (std::size_t reads = 0; reads <= bytes.size(); ++reads) {
    const std::size_t from = cursor.position;
    Value value{};
    const ReadStatus status = read(cursor, value);
    check(from, status, value, cursor.position);
    if (status != ReadStatus::Ok) return;
  }
  Finding(std::string("the ") + what + " do not reach the end of the input");
}

// The bytes of a text, printable: other bytes as \xNN, at most `limit` of them.
std::string Shown(std::string_view bytes, std::size_t limit = 120);

// The play directory of the process for one input: made on first use under
// $ORMEN_FUZZ_TMP, else /dev/shm, else the temporary directory, emptied and
// entered for each input, and left again at the end of the input (and before
// a finding), so that libFuzzer's own relative paths keep their meaning.
// The directory is removed when the process ends.
class PlayDirScope {
 public:
  PlayDirScope();
  ~PlayDirScope();
  PlayDirScope(const PlayDirScope&) = delete;
  PlayDirScope& operator=(const PlayDirScope&) = delete;
};

// Files of the current directory.
void WriteFile(const std::string& name, std::string_view bytes);
// The whole file, or `missing` when there is none.
std::string ReadFile(const std::string& name, const std::string& missing = {});
// Every file of the current directory (hidden ones too) with its bytes.
std::map<std::string, std::string> DirectoryFiles();

// A file of data/ (the source tree's, or $ORMEN_DATA_DIR), read once.
const std::string& AssetFile(const std::string& name);
// Copies palette.pal, vilbor.img and 2.img from data/ into the current directory.
void WriteAssets();

// Runs `body` with a Game on a headless display of its own, inside RunToEnd
// as the program runs its code: a fatal stop ends it with its message.
ProgramResult RunWithGame(const std::function<void(Game&)>& body);

// The messages the file services stop with (platform/os/file_system.h).
bool IsFileMessage(const std::string& message);

}  // namespace ormen::fuzz
