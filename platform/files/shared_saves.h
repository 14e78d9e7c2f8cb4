// What a save needs when another game may play in the same play directory at
// the same time: the directory's lock, held from reading the file as it is
// now to the end of writing it, and that reading itself. Two games saving at
// once then merge their results instead of the last one dropping the other's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/text.h"

namespace ormen {

// The lock file in the play directory (the current directory); it stays there.
inline constexpr const char* kPlayDirLockFile = ".ormen.lock";

// How long a save waits for another game's lock. A game holds it for a few
// milliseconds; one that holds it longer (stopped, hung) is not waited for
// beyond this: the save goes on without it, whole as ever, since every save
// replaces its file in one rename.
inline constexpr int kPlayDirLockWaitMs = 2000;

// An exclusive advisory lock (flock) of the play directory while it lives.
// A directory where the lock file cannot be made is not locked.
class PlayDirLock {
 public:
  PlayDirLock();
  ~PlayDirLock();
  PlayDirLock(const PlayDirLock&) = delete;
  PlayDirLock& operator=(const PlayDirLock&) = delete;

  bool Held() const { return held_; }

 private:
  int descriptor_ = -1;
  bool held_ = false;
};

// The whole of a game file as it is now, without a fatal stop: false when it
// is missing, not a regular file, larger than `largest` bytes (told by its
// size, before a byte is read) or cannot be read.
bool ReadCurrentFile(const Text& name, std::int32_t largest, std::string& bytes);

}  // namespace ormen
