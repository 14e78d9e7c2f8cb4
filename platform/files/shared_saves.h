// What a save needs when another game may play in the same play directory at
// the same time: the directory's lock, held from reading the file as it is
// now to the end of writing it, and that reading itself. Two games saving at
// once then merge their results instead of the last one dropping the other's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/text.h"

namespace ormen {

class Display;

// The lock file of older versions in the play directory (the current
// directory); it is still taken where it can be opened, so that an older
// version playing there at the same time is kept out too, and it stays.
inline constexpr const char* kPlayDirLockFile = ".ormen.lock";

// How long a save waits for another game's lock before the window and
// standard error say that it waits. It waits on as long as it takes.
inline constexpr int kPlayDirLockNoticeMs = 3000;

// How long a save in an orderly end (the window closed, SIGTERM) waits for
// the lock before the game ends without it, and without writing.
inline constexpr int kOrderlyEndLockWaitMs = 2000;

// What PlayDirLock does with the older versions' lock file: the saves of the
// tables and settings make it as those versions did; the other holders take
// it only when it is there.
enum class LockFileUse { Make, IfThere };

// An exclusive advisory lock (flock) of the play directory while it lives:
// of the directory itself, opened read-only, which is always there and needs
// no write permission, and of kPlayDirLockFile where that can be opened.
// Every save that replaces a file of the play directory, or that makes a
// replay, holds it while its new file exists, so that a new file found under
// the lock is a leftover. Another game's save is waited for as long as it
// takes: the frames go on (Display::HoldFrame) without being counted, so a
// game alone never changes, after kPlayDirLockNoticeMs the window shows a
// card over the picture and standard error a line, and an orderly end can
// still come. Within an orderly end it is waited for kOrderlyEndLockWaitMs
// at most, and then not had: the save must not write, and the line on
// standard error says so. In the browser, where one tab owns the storage, a
// lock that cannot be had is not waited for.
class PlayDirLock {
 public:
  explicit PlayDirLock(Display& display, LockFileUse lock_file = LockFileUse::Make);
  // The lock if it is free now, never waiting (the cleanup at the start).
  struct IfFreeNow {};
  explicit PlayDirLock(IfFreeNow);
  ~PlayDirLock();
  PlayDirLock(const PlayDirLock&) = delete;
  PlayDirLock& operator=(const PlayDirLock&) = delete;

  // Whether the save may write: the lock is held, or the file system offers
  // no locks at all (then a game alone is all it can be kept to).
  bool Held() const { return state_ != State::NotHad; }

 private:
  enum class State { NotHad, Locked, NoLocks };
  // One try at both locks; gives up the directory's again when the file's is busy.
  State TryOnce(LockFileUse lock_file);

  int directory_ = -1;
  int file_ = -1;
  State state_ = State::NotHad;
};

// The whole of a game file as it is now, without a fatal stop: false when it
// is missing, not a regular file, larger than `largest` bytes (told by its
// size, before a byte is read) or cannot be read.
bool ReadCurrentFile(const Text& name, std::int32_t largest, std::string& bytes);

}  // namespace ormen
