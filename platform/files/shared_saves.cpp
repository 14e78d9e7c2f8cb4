#include "platform/files/shared_saves.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/os/file_system.h"

namespace ormen {

namespace {

constexpr long kLockPollNs = 10'000'000;

void SleepNanoseconds(long nanoseconds) {
  timespec pause{0, nanoseconds};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

}  // namespace

PlayDirLock::PlayDirLock() {
  descriptor_ = open(kPlayDirLockFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (descriptor_ < 0) return;
  for (int waited_ms = 0;; waited_ms += static_cast<int>(kLockPollNs / 1'000'000)) {
    if (flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR)
      return;  // no locks here (some network file systems)
    if (waited_ms >= kPlayDirLockWaitMs) return;
    SleepNanoseconds(kLockPollNs);
  }
}

PlayDirLock::~PlayDirLock() {
  // Closing the file gives the lock up.
  if (descriptor_ >= 0) close(descriptor_);
}

bool ReadCurrentFile(const Text& name, std::int32_t largest, std::string& bytes) {
  const std::string path = file_system::OsPath(name);
  const std::size_t limit =
      largest < 0 ? file_system::kNoSizeLimit : static_cast<std::size_t>(largest);
  return !path.empty() && file_system::ReadRegularFile(path, bytes, limit) == 0;
}

}  // namespace ormen
