#include "platform/files/shared_saves.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/machine/display.h"
#include "platform/os/file_system.h"

namespace ormen {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLockPoll{10};

void SleepUntil(Clock::time_point until) {
  const Clock::duration left = until - Clock::now();
  if (left <= Clock::duration::zero()) return;
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  timespec pause{static_cast<time_t>(nanoseconds / 1'000'000'000),
                 static_cast<long>(nanoseconds % 1'000'000'000)};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

long MillisecondsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// What one flock of an open descriptor gave.
enum class Try { Locked, Busy, NoLock };

Try LockNow(int descriptor) {
  if (descriptor < 0) return Try::NoLock;
  if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return Try::Locked;
  // Any other error: no locks here (some network file systems).
  return errno == EWOULDBLOCK || errno == EINTR ? Try::Busy : Try::NoLock;
}

void CloseIfOpen(int& descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

// The card over the picture while a save waits, taken down however the wait ends.
class WaitShown {
 public:
  explicit WaitShown(Display& display) : display_(display) {}
  ~WaitShown() {
    if (shown_) display_.ShowSaveWait(false);
  }
  WaitShown(const WaitShown&) = delete;
  WaitShown& operator=(const WaitShown&) = delete;
  void Show() {
    shown_ = true;
    display_.ShowSaveWait(true);
  }

 private:
  Display& display_;
  bool shown_ = false;
};

}  // namespace

PlayDirLock::State PlayDirLock::TryOnce(LockFileUse lock_file) {
  // A directory can be opened and locked by anyone who may list it: a lock
  // file that is a link, a directory or another user's cannot stop it.
  directory_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const Try directory = LockNow(directory_);
  if (directory != Try::Locked) CloseIfOpen(directory_);
  if (directory == Try::Busy) return State::NotHad;
  const int create = lock_file == LockFileUse::Make ? O_CREAT : 0;
  file_ = open(kPlayDirLockFile, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | create, 0666);
  const Try file = LockNow(file_);
  if (file != Try::Locked) CloseIfOpen(file_);
  if (file == Try::Busy) {
    CloseIfOpen(directory_);
    return State::NotHad;
  }
  return directory == Try::Locked || file == Try::Locked ? State::Locked : State::NoLocks;
}

PlayDirLock::PlayDirLock(IfFreeNow) {
  state_ = TryOnce(LockFileUse::IfThere);
#if defined(__EMSCRIPTEN__)
  if (state_ == State::NotHad) state_ = State::NoLocks;  // as below
#endif
}

PlayDirLock::PlayDirLock(Display& display, LockFileUse lock_file) {
  state_ = TryOnce(lock_file);
  if (state_ != State::NotHad) return;
#if defined(__EMSCRIPTEN__)
  // The page's tab lock keeps every other game out of its storage: a lock
  // that is not had there is no other game's, and is not waited for.
  (void)display;
  state_ = State::NoLocks;
#else
  const Clock::time_point start = Clock::now();
  WaitShown shown(display);
  bool told = false;
  for (;;) {
    const bool ending = display.OrderlyEndUnderway();
    if (ending && MillisecondsSince(start) >= kOrderlyEndLockWaitMs) {
      std::fprintf(stderr,
                   "ormen: another game's save in this play directory holds its lock; "
                   "ending without saving\n");
      return;
    }
    if (!told && !ending && MillisecondsSince(start) >= kPlayDirLockNoticeMs) {
      told = true;
      std::fprintf(stderr, "ormen: waiting for another game's save in this play directory\n");
      shown.Show();
    }
    const Clock::time_point next = Clock::now() + kLockPoll;
    // The window goes on meanwhile, and an orderly end may come from it
    // (whose own save then waits its bounded time here, nested).
    if (!ending) display.HoldFrame();
    SleepUntil(next);
    if ((state_ = TryOnce(lock_file)) != State::NotHad) return;
  }
#endif
}

PlayDirLock::~PlayDirLock() {
  // Closing the files gives the locks up.
  CloseIfOpen(file_);
  CloseIfOpen(directory_);
}

bool ReadCurrentFile(const Text& name, std::int32_t largest, std::string& bytes) {
  const std::string path = file_system::OsPath(name);
  const std::size_t limit =
      largest < 0 ? file_system::kNoSizeLimit : static_cast<std::size_t>(largest);
  return !path.empty() && file_system::ReadRegularFile(path, bytes, limit) == 0;
}

}  // namespace ormen
