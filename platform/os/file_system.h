// The POSIX side of the file services: the game's names as paths, the
// messages of failed calls, and reads and writes that go on until done.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/machine/text.h"

namespace ormen::file_system {

inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kPathNotFound = "Path not found";
inline constexpr const char* kAccessError = "Path/File access error";
inline constexpr const char* kDiskFull = "Disk full";
inline constexpr const char* kPastEnd = "Input past end of file";
inline constexpr const char* kOverflow = "Overflow";
inline constexpr const char* kAlreadyOpen = "File already open";
inline constexpr const char* kBadNameOrNumber = "Bad file name or number";
inline constexpr const char* kBadFileMode = "Bad file mode";
inline constexpr const char* kBadRecordLength = "Bad record length";
inline constexpr const char* kTooManyFiles = "Too many files";
inline constexpr const char* kDeviceError = "Device I/O error";

// The path of a game's file name: ASCII bytes as they are, the other code
// page 437 bytes as their UTF-8 characters. Empty for a name that cannot be
// a path (empty, or holding a zero byte).
std::string OsPath(const Text& name);

// The directory part of a path ("." for a bare name) and its last part.
std::string DirectoryOf(const std::string& path);
// Flushes the directory that holds `path`, so that a name just given to a
// file there lasts through a crash (and in the browser, reaches its
// storage). Best effort: a directory that cannot be opened is left.
void SyncDirectoryOf(const std::string& path);
std::string LastPartOf(const std::string& path);

bool IsDirectory(const std::string& path);

// No limit to the size of a file read (ReadRegularFile, ReadToEnd).
inline constexpr std::size_t kNoSizeLimit = static_cast<std::size_t>(-1);

// What OpenRegular gives as the error of an entry that is no regular file
// (a directory, a FIFO, a device, a socket), links followed. No errno has
// this value; ErrorMessage tells it as an access error.
inline constexpr int kNotRegularFile = -1;

// Opens `path` with `flags` (and `permissions` for a file it creates) only
// when it is a regular file, without ever waiting: the open itself is made
// non-blocking, so that a FIFO without its other end or a device cannot hold
// it, and the descriptor is made blocking again once it is known to be a
// regular file. Returns the descriptor, or -1 with `error` set to the errno
// of the failed call or to kNotRegularFile.
int OpenRegular(const std::string& path, int flags, mode_t permissions, int& error);

// The path that a chain of symbolic links starting at `path` ends at (a
// target that does not exist yet included); `path` itself when it is no link
// or the chain does not end.
std::string FollowLinks(const std::string& path);

// The new files of replacing saves are named ".NAME.tmp-PID" (or with "-N"
// after the PID) beside the file NAME they replace. ReplacementPath gives
// that name for `path` (attempt 0 without "-N"); ReplacementOwner reads the
// PID back from such a name, or 0 when `entry` is none; with `name` given,
// only of that file.
std::string ReplacementPath(const std::string& path, int attempt = 0);
long ReplacementOwner(std::string_view entry, std::string_view name = {});
// The NAME of such an entry, or "" when it is none.
std::string_view ReplacedName(std::string_view entry);

// Makes the new file beside `path` of a replacing save: the first of
// ReplacementPath's names that is free, made anew (O_EXCL: never an existing
// file, nor through a link planted at the name), `replacement` its path.
// Returns the descriptor (read and write), or -1 with errno set.
int CreateReplacement(const std::string& path, mode_t permissions, std::string& replacement);

// Makes `path` and the directories above it that are missing, each with
// mode 0700: the player's files are the player's. 0 or the errno (ENOTDIR
// when a part of it is a file).
int MakePrivateDirectories(const std::string& path);

// The whole of a regular file, opened as OpenRegular opens (never waiting
// on a FIFO). 0, or the errno or kNotRegularFile; EFBIG for a file of more
// than `largest` bytes, told by its size before a byte of it is read.
int ReadRegularFile(const std::string& path, std::string& bytes,
                    std::size_t largest = kNoSizeLimit);

// An error of these calls as a person reads it: the system's text, or "not
// a regular file" (a directory's as the system says it).
std::string ErrorReason(int error, const std::string& path);

// Removes from `directory` the new files that replacing saves killed before
// their rename left behind: those of the files whose names `own` accepts
// (the NAME of ".NAME.tmp-PID") whose process no longer runs here. Only
// regular files are removed: a new file's name that is a link (or anything
// else) is left, and so is the directory itself when it is a link. Run
// under the play directory's lock (platform/files/shared_saves.h), which
// every save holds while its new file exists, so that a process this one
// cannot see (another PID namespace, another host) never has a save under
// way there.
void RemoveStaleReplacements(const std::string& directory,
                             const std::function<bool(std::string_view)>& own);

// The message for a failed call on `path` with `error` (errno, or
// kNotRegularFile). A missing entry is "File not found" when its directory
// exists, else "Path not found".
const char* ErrorMessage(int error, const std::string& path);

// Whether `name` matches `pattern`, where "*" stands for any characters and
// "?" for any one character.
bool HasWildcards(std::string_view pattern);
bool MatchesWildcards(std::string_view pattern, std::string_view name);

// Writes all bytes, at `offset` or, when it is negative, at the file's
// position. Returns 0 or the errno; a write that takes no bytes is ENOSPC.
int WriteAll(int descriptor, const std::uint8_t* bytes, std::size_t count, off_t offset);

// Reads up to `count` bytes at `offset`, fewer only at the end of the file;
// `got` tells how many. Returns 0 or the errno.
int ReadAt(int descriptor, std::uint8_t* bytes, std::size_t count, off_t offset, std::size_t& got);

// Reads from the file's position to its end. Returns 0 or the errno; EFBIG,
// with `bytes` as they were, when more than `largest` bytes are there (asked
// of the file's size first, so that a file too large is never read).
int ReadToEnd(int descriptor, std::string& bytes, std::size_t largest = kNoSizeLimit);

// Copies the bytes of `from` from its start, at most `largest` of them, to
// the position of `to`, a piece at a time. Returns 0 or the errno.
int CopyBytes(int from, int to, std::size_t largest = kNoSizeLimit);

// Makes the new file `path` with `bytes`, whole or not at all: they are
// written and synced to a new file beside it made as CreateReplacement
// makes one (a write cut short is removed at a later start), which is then
// linked in; an existing `path` is never replaced. Returns 0, EEXIST when
// `path` exists, or another errno.
int CreateWholeFile(const std::string& path, std::string_view bytes);

}  // namespace ormen::file_system
