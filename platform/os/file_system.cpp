#include "platform/os/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace ormen::file_system {

// Bytes from 0x80 up are converted one at a time, since each stands for a whole character. A slash
// passes through, so a name may hold directories. A zero byte is refused because c_str() would end
// the path there and another file would be opened.
std::string OsPath(const Text& name) {
  if (name.empty() || name.find('\0') != Text::npos) return {};
  std::string path;
  path.reserve(name.size());
  for (const char byte : name) {
    if (static_cast<unsigned char>(byte) < 0x80) {
      path += byte;
    } else {
      path += ToUtf8(std::string_view(&byte, 1));
    }
  }
  return path;
}

void SyncDirectoryOf(const std::string& path) {
  const int descriptor = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

// A trailing slash is not dropped first: "a/b/" has the directory "a/b" and an empty last part.
// "/a" gives "/", where cutting at the slash would leave nothing.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string LastPartOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int OpenRegular(const std::string& path, int flags, mode_t permissions, int& error) {
  const int descriptor = open(path.c_str(), flags | O_NONBLOCK, permissions);
  if (descriptor < 0) {
    // ENXIO: a FIFO opened for writing that no one reads, a device without
    // its driver or a socket; none of them is a file.
    error = errno == ENXIO ? kNotRegularFile : errno;
    return -1;
  }
  // The kind is asked of the open descriptor, not of the path, so the answer holds for the very
  // file that was opened even if the path is changed meanwhile.
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = kNotRegularFile;
  } else {
    // The flags are read back and only O_NONBLOCK is taken out, so that others the caller asked
    // for, such as O_APPEND, survive.
    const int status_flags = fcntl(descriptor, F_GETFL);
    if (status_flags >= 0 && fcntl(descriptor, F_SETFL, status_flags & ~O_NONBLOCK) == 0) {
      return descriptor;
    }
    error = errno;
  }
  // Each branch stores errno before this point, as close may change it.
  close(descriptor);
  return -1;
}

// Resolves the last part of the path one link at a time. A relative target counts from the link's
// own directory: "/a/l" pointing to "b/c" becomes "/a/b/c", while an absolute target takes the
// place of the whole path.
std::string FollowLinks(const std::string& path) {
  constexpr int kMostLinks = 40;  // as the kernel allows before ELOOP
  std::string at = path;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat status {};
    if (lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return at;
    // The spare byte shows whether the target fitted: readlink cuts without an error, so a result
    // that fills the buffer is taken as cut short. Some links, such as those in /proc, report size
    // 0, hence PATH_MAX.
    std::vector<char> target(
        static_cast<std::size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1);
    const ssize_t length = readlink(at.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return path;
    const std::string next(target.data(), static_cast<std::size_t>(length));
    const bool absolute = !next.empty() && next.front() == '/';
    const std::size_t slash = at.find_last_of('/');
    at = absolute || slash == std::string::npos ? next : at.substr(0, slash + 1) + next;
  }
  return path;
}

// For "/s/GAME.DAT" and process 123 this gives "/s/.GAME.DAT.tmp-123", and attempt 2 adds "-2".
// Staying in the same directory matters, because rename and link do not work across file systems.
// Within one process the same path and attempt give the same name again.
std::string ReplacementPath(const std::string& path, int attempt) {
  const std::size_t slash = path.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string replacement = directory + "." + LastPartOf(path) + ".tmp-" + std::to_string(getpid());
  if (attempt > 0) replacement += "-" + std::to_string(attempt);
  return replacement;
}

// Climbs by recursion to the nearest directory that exists, then creates downwards as the calls
// return. With only "/a" present, "/a/b/c" makes "/a/b" and then "/a/b/c".
int MakePrivateDirectories(const std::string& path) {
  constexpr mode_t kPrivate = 0700;
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    const int parent = MakePrivateDirectories(path.substr(0, slash));
    if (parent != 0) return parent;
  }
  // EEXIST counts as success: another process may have made the directory since the stat, or the
  // path ends in a slash and the recursion has just made it.
  if (mkdir(path.c_str(), kPrivate) == 0 || errno == EEXIST) return 0;
  return errno;
}

int ReadRegularFile(const std::string& path, std::string& bytes, std::size_t largest) {
  int error = 0;
  const int descriptor = OpenRegular(path, O_RDONLY | O_CLOEXEC, 0, error);
  if (descriptor < 0) return error;
  bytes.clear();
  error = ReadToEnd(descriptor, bytes, largest);
  close(descriptor);
  return error;
}

std::string ErrorReason(int error, const std::string& path) {
  if (error != kNotRegularFile) return std::strerror(error);
  return IsDirectory(path) ? std::strerror(EISDIR) : "not a regular file";
}

// For ".GAME.DAT.tmp-123-2" the mark is at 9, the name is the 8 characters before it, "2" is the
// attempt and 123 is returned. The last mark is searched for, so a file whose own name holds
// ".tmp-" still reads correctly. Anything that departs from the format gives 0, which keeps
// RemoveStaleReplacements away from it.
long ReplacementOwner(std::string_view entry, std::string_view name) {
  constexpr std::string_view kMark = ".tmp-";
  if (entry.size() < 2 || entry.front() != '.') return 0;
  const std::size_t mark = entry.rfind(kMark);
  if (mark == std::string_view::npos || mark < 2) return 0;
  if (!name.empty() && entry.substr(1, mark - 1) != name) return 0;
  std::string_view rest = entry.substr(mark + kMark.size());
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    const std::string_view attempt = rest.substr(dash + 1);
    if (attempt.empty() || attempt.find_first_not_of("0123456789") != std::string_view::npos)
      return 0;
    rest = rest.substr(0, dash);
  }
  // Nine digits at most keep std::stol in range even where long has 32 bits, so it cannot throw.
  if (rest.empty() || rest.size() > 9 ||
      rest.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  return std::stol(std::string(rest));
}

std::string_view ReplacedName(std::string_view entry) {
  if (ReplacementOwner(entry) <= 0) return {};
  return entry.substr(1, entry.rfind(".tmp-") - 1);
}

int CreateReplacement(const std::string& path, mode_t permissions, std::string& replacement) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    replacement = ReplacementPath(path, attempt);
    const int descriptor =
        ::open(replacement.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  errno = EEXIST;
  return -1;
}

// Whether a process of that id runs: it exists (kill with no signal fails
// with ESRCH only for none) and has not ended (a killed process stays a
// zombie until its parent takes note, with state Z or X in /proc).
bool ProcessRuns(long pid) {
#if defined(__EMSCRIPTEN__)
  // In the browser the game is the page's only process, and every page has
  // the same process id: a temporary found at the start is a page's that is
  // gone, for the page's lock keeps a second tab out of the play directory.
  (void)pid;
  return false;
#else
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  std::string stat;
  const int descriptor =
      ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return true;  // no /proc: take it as running
  const int error = ReadToEnd(descriptor, stat);
  close(descriptor);
  const std::size_t paren = stat.rfind(')');
  if (error != 0 || paren == std::string::npos || paren + 2 >= stat.size()) return true;
  const char state = stat[paren + 2];
  return state != 'Z' && state != 'X';
#endif
}

void RemoveStaleReplacements(const std::string& directory,
                             const std::function<bool(std::string_view)>& own) {
  const int at = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (at < 0) return;  // nothing to tidy where nothing can be listed
  DIR* listing = fdopendir(at);
  if (listing == nullptr) {
    close(at);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = ReplacedName(entry->d_name);
    if (name.empty() || !own(name)) continue;
    struct stat status {};
    if (fstatat(at, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
      continue;
    if (!ProcessRuns(ReplacementOwner(entry->d_name))) stale.emplace_back(entry->d_name);
  }
  for (const std::string& entry : stale) unlinkat(at, entry.c_str(), 0);
  closedir(listing);  // closes `at` too
}

const char* ErrorMessage(int error, const std::string& path) {
  switch (error) {
    case kNotRegularFile:
      return kAccessError;
    case ENOENT:
      return IsDirectory(DirectoryOf(path)) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:  // a file locked by another program
      return kAccessError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case ENAMETOOLONG:
    case EINVAL:
      return kBadNameOrNumber;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    default:
      return kDeviceError;
  }
}

bool HasWildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

// On a mismatch the last "*" takes one more character and matching resumes behind it. For "*AB"
// and "AAB", the first A matches, B fails against the second A, the star then takes the first A,
// and "AB" matches the rest. Going back to an earlier "*" is not needed, as the later one can take
// up whatever that would have. Letter case counts.
bool MatchesWildcards(std::string_view pattern, std::string_view name) {
  // Greedy matching with one back-up point: the last "*" seen.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_name = 0;
  while (n < name.size()) {
    // A "*" is always a wildcard, also where the name holds a "*" itself.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, so what is left of the pattern may only be stars, which match
  // nothing at all.
  return p == pattern.size();
}

// A call may take only part of the bytes, so the loop goes on from `done`. write moves the file's
// position by itself; pwrite does not, so its offset must grow with `done`.
int WriteAll(int descriptor, const std::uint8_t* bytes, std::size_t count, off_t offset) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t written = offset < 0 ? write(descriptor, bytes + done, count - done)
                                       : pwrite(descriptor, bytes + done, count - done,
                                                offset + static_cast<off_t>(done));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this a write that makes no progress would repeat for ever.
    if (written == 0) return ENOSPC;
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

int ReadAt(int descriptor, std::uint8_t* bytes, std::size_t count, off_t offset, std::size_t& got) {
  got = 0;
  while (got < count) {
    const ssize_t read =
        pread(descriptor, bytes + got, count - got, offset + static_cast<off_t>(got));
    if (read < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Only the end of the file stops the loop early without an error, so callers can take `got`
    // below `count` as the end; LineFile::ReadPiece relies on this.
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return 0;
}

int ReadToEnd(int descriptor, std::string& bytes, std::size_t largest) {
  if (largest != kNoSizeLimit) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return errno;
    const off_t position = lseek(descriptor, 0, SEEK_CUR);
    const off_t left = status.st_size - (position > 0 ? position : 0);
    if (S_ISREG(status.st_mode) && left > 0 && static_cast<std::uintmax_t>(left) > largest)
      return EFBIG;
  }
  // A file that grows while it is read is refused all the same.
  const std::size_t had = bytes.size();
  char chunk[16384];
  for (;;) {
    const ssize_t got = read(descriptor, chunk, sizeof chunk);
    if (got < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      bytes.resize(had);
      return error;
    }
    if (got == 0) return 0;
    if (static_cast<std::size_t>(got) > largest - (bytes.size() - had)) {
      bytes.resize(had);
      return EFBIG;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

int CopyBytes(int from, int to, std::size_t largest) {
  char chunk[65536];
  std::size_t done = 0;
  while (done < largest) {
    const std::size_t want = std::min(sizeof chunk, largest - done);
    std::size_t got = 0;
    if (const int error = ReadAt(from, reinterpret_cast<std::uint8_t*>(chunk), want,
                                 static_cast<off_t>(done), got))
      return error;
    if (got == 0) return 0;
    if (const int error = WriteAll(to, reinterpret_cast<const std::uint8_t*>(chunk), got, -1))
      return error;
    done += got;
  }
  return 0;
}

// The errors of a file system that has no hard links: the browser's (EMLINK
// for every link), FAT and some network mounts.
bool WithoutHardLinks(int error) {
  return error == EMLINK || error == EPERM || error == ENOSYS || error == EOPNOTSUPP;
}

// Where link() cannot be had: the new file renamed into place unless a file
// of the name is there. Another process could make one between the look and
// the rename; in the browser none can (one tab holds the play directory),
// and on the other file systems it is the best they offer.
int RenameIfAbsent(const std::string& part, const std::string& path) {
  struct stat existing {};
  if (lstat(path.c_str(), &existing) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return rename(part.c_str(), path.c_str()) == 0 ? 0 : errno;
}

int CreateWholeFile(const std::string& path, std::string_view bytes) {
  std::string part;
  const int descriptor = CreateReplacement(path, 0644, part);
  if (descriptor < 0) return errno;
  int error =
      WriteAll(descriptor, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), -1);
  if (error == 0 && fsync(descriptor) != 0) error = errno;
  if (close(descriptor) != 0 && error == 0) error = errno;
  // link() never replaces: a file made meanwhile is kept.
  if (error == 0 && link(part.c_str(), path.c_str()) != 0) error = errno;
  if (WithoutHardLinks(error)) error = RenameIfAbsent(part, path);
  unlink(part.c_str());
  if (error == 0) SyncDirectoryOf(path);
  return error;
}

}  // namespace ormen::file_system
