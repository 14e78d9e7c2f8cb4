/*
 * Turns the game's file names into system paths and errno values into the stop messages, matches
 * wildcard patterns, and moves bytes through descriptors despite short transfers and interrupted
 * calls. The transfer functions return 0 or an errno value, which ErrorMessage turns into a
 * message with the help of the path. Nothing here keeps state between calls or closes a descriptor
 * it is given.
 */
#include "platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ormen::file_system {

std::string OsPath(const Text& name) {
  // A NUL would cut the path short in a system call and so name another file; the empty result
  // marks a name that cannot be used.
  if (name.empty() || name.find('\0') != Text::npos) return {};
  std::string path;
  path.reserve(name.size());
  for (const char byte : name) {
    if (static_cast<unsigned char>(byte) < 0x80) {
      path += byte;
    } else {
      // One code page 437 byte can become several: 0x82 (é) gives C3 A9.
      path += ToUtf8(std::string_view(&byte, 1));
    }
  }
  return path;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the part before the slash is empty, yet the directory is the root.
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

const char* ErrorMessage(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      // ENOENT does not tell which part is missing, so the parent is looked up: for "saves/a" the
      // file is missing if "saves" is a directory, otherwise the path is.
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
      // Lets the last "*" take one more character and tries again. With "*ab" on "aab", "b" fails
      // at the second "a", so the star takes the first "a" and "ab" then matches.
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A negative `offset` writes at the descriptor's own position.
int WriteAll(int descriptor, const std::uint8_t* bytes, std::size_t count, off_t offset) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t written =
        offset < 0 ? write(descriptor, bytes + done, count - done)
                   : pwrite(descriptor, bytes + done, count - done,
                            offset + static_cast<off_t>(done));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // No progress would loop forever, so it is reported as a full disk.
    if (written == 0) return ENOSPC;
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

// The end of the file is no error: the result is 0 and `got` is less than `count`.
int ReadAt(int descriptor, std::uint8_t* bytes, std::size_t count, off_t offset,
           std::size_t& got) {
  got = 0;
  while (got < count) {
    const ssize_t read =
        pread(descriptor, bytes + got, count - got, offset + static_cast<off_t>(got));
    if (read < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return 0;
}

// Appends to what `bytes` already holds, and keeps the part read before an error.
int ReadToEnd(int descriptor, std::string& bytes) {
  char chunk[16384];
  for (;;) {
    const ssize_t got = read(descriptor, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace ormen::file_system
