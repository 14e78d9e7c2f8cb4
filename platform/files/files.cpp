// The numbered open files of the game on ordinary POSIX files. Text files
// opened for reading are read whole at opening, within the size the game
// gives for the file, and then cut into fields and lines from memory; writes
// go straight to the file, without a buffer of their own. A file opened
// replacing writes to a new file beside the old one that takes the old one's
// place only when it is closed.
#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/files_testing.h"
#include "platform/machine/display.h"
#include "platform/os/file_system.h"

namespace ormen {

namespace fs = file_system;

namespace {

constexpr std::int16_t kLowestNumber = 1;
constexpr std::int16_t kHighestNumber = 255;

bool IsWriteMode(FileMode mode) {
  return mode == FileMode::ModeOutput || mode == FileMode::ModeRecords ||
         mode == FileMode::ModeAppend;
}

bool IsKnownMode(FileMode mode) { return mode == FileMode::ModeInput || IsWriteMode(mode); }

// FilesTesting::SetBeforeSync's hook, for the whole process.
std::function<void(const std::string&)>& BeforeSync() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

// An open's `largest` as the readers of the file system take it.
std::size_t LargestBytes(std::int32_t largest) {
  return largest < 0 ? fs::kNoSizeLimit : static_cast<std::size_t>(largest);
}

std::int32_t Length32(off_t size) {
  return static_cast<std::int32_t>(std::min<off_t>(size, INT32_MAX));
}

}  // namespace

struct Files::Impl {
  struct OpenFile {
    Text name;  // as the game gave it, for the messages
    std::string path;
    FileMode mode = FileMode::ModeInput;
    std::int32_t record_length = kDefaultRecordLength;
    int descriptor = -1;            // every mode but ModeInput
    std::string contents;           // ModeInput: the whole file
    std::size_t text_position = 0;  // ModeInput: the next byte to read
    std::int64_t record = 1;        // ModeRecords: the current record
    std::string replacement;        // replacing: the new file the writes go to
  };

  explicit Impl(Display& d) : display(d) {}

  Display& display;
  std::map<std::int16_t, OpenFile> open;
  long write_budget = -1;  // bytes that may still be written; -1 no limit

  // A fatal stop ends the program: every file is closed first, and the new
  // files of replacing opens are removed so that the old ones stay as they were.
  // The name is taken as a copy: it often belongs to an open file dropped here.
  [[noreturn]] void Fail(const std::string& message, Text name) {
    DropAll();
    display.FatalStop(message, name);
  }
  [[noreturn]] void FailErrno(int error, const std::string& path, Text name) {
    Fail(fs::ErrorMessage(error, path), std::move(name));
  }

  void DropAll() {
    for (auto& [number, file] : open) {
      if (file.descriptor >= 0) close(file.descriptor);
      if (!file.replacement.empty()) unlink(file.replacement.c_str());
    }
    open.clear();
  }

  // The checks every open makes before it touches the file system.
  std::int32_t CheckOpen(const Text& name, std::int16_t number, FileMode mode,
                         std::int16_t record_length, std::string& path) {
    if (number < kLowestNumber || number > kHighestNumber) Fail(fs::kBadNameOrNumber, name);
    if (open.contains(number)) Fail(fs::kAlreadyOpen, name);
    if (!IsKnownMode(mode)) Fail(fs::kBadFileMode, name);
    std::int32_t length = kDefaultRecordLength;
    if (mode == FileMode::ModeRecords && record_length != -1) {
      if (record_length < 1) Fail(fs::kBadRecordLength, name);
      length = record_length;
    }
    path = fs::OsPath(name);
    if (path.empty()) Fail(fs::kBadNameOrNumber, name);
    return length;
  }

  OpenFile& Add(std::int16_t number, const Text& name, const std::string& path, FileMode mode,
                std::int32_t record_length) {
    OpenFile& file = open[number];
    file.name = name;
    file.path = path;
    file.mode = mode;
    file.record_length = record_length;
    return file;
  }

  void Open(const Text& name, std::int16_t number, FileMode mode, std::int16_t record_length,
            std::int32_t largest) {
    std::string path;
    const std::int32_t length = CheckOpen(name, number, mode, record_length, path);
    int flags = O_CLOEXEC;
    switch (mode) {
      case FileMode::ModeInput:
        flags |= O_RDONLY;
        break;
      case FileMode::ModeOutput:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
      case FileMode::ModeRecords:
        flags |= O_RDWR | O_CREAT;
        break;
      case FileMode::ModeAppend:
        flags |= O_WRONLY | O_CREAT | O_APPEND;
        break;
    }
    // Only a regular file is a game's file: a FIFO or a device would make
    // the open or the reads wait or never end.
    int error = 0;
    const int descriptor = fs::OpenRegular(path, flags, 0666, error);
    if (descriptor < 0) FailErrno(error, path, name);
    OpenFile& file = Add(number, name, path, mode, length);
    file.descriptor = descriptor;
    if (mode != FileMode::ModeInput) return;
    error = fs::ReadToEnd(descriptor, file.contents, LargestBytes(largest));
    if (error == EFBIG) Fail(fs::kPastEnd, name);
    if (error != 0) FailErrno(error, path, name);
    close(descriptor);
    file.descriptor = -1;
  }

  void OpenReplacing(const Text& name, std::int16_t number, FileMode mode,
                     std::int16_t record_length, std::int32_t largest) {
    if (mode == FileMode::ModeInput) {
      Open(name, number, mode, record_length, largest);
      return;
    }
    std::string path;
    const std::int32_t length = CheckOpen(name, number, mode, record_length, path);
    // A file kept elsewhere through a symbolic link is replaced where it is,
    // and the link stays.
    path = fs::FollowLinks(path);
    // The old file is opened as the plain open would open it, so that the
    // same files are refused; its bytes start the new file unless the mode
    // discards them.
    const int old_flags = (mode == FileMode::ModeOutput ? O_WRONLY : O_RDWR) | O_CLOEXEC;
    int old_error = 0;
    const int old_descriptor = fs::OpenRegular(path, old_flags, 0, old_error);
    if (old_descriptor < 0 && (old_error != ENOENT || !fs::IsDirectory(fs::DirectoryOf(path)))) {
      FailErrno(old_error, path, name);
    }
    mode_t permissions = 0666;
    if (old_descriptor >= 0) {
      struct stat status {};
      if (fstat(old_descriptor, &status) == 0) permissions = status.st_mode & 07777;
    }
    std::string replacement;
    const int descriptor = fs::CreateReplacement(path, permissions, replacement);
    if (descriptor < 0) {
      const int error = errno;
      if (old_descriptor >= 0) close(old_descriptor);
      FailErrno(error, replacement, name);
    }
    OpenFile& file = Add(number, name, path, mode, length);
    file.descriptor = descriptor;
    file.replacement = replacement;
    if (old_descriptor < 0) return;
    if (permissions != 0666) fchmod(descriptor, permissions);  // the umask may have cut them
    int error = 0;
    if (mode != FileMode::ModeOutput)
      error = fs::CopyBytes(old_descriptor, descriptor, LargestBytes(largest));
    close(old_descriptor);
    if (error != 0) FailErrno(error, path, name);
  }

  OpenFile& Get(std::int16_t number) {
    const auto found = open.find(number);
    if (found == open.end()) Fail(fs::kBadNameOrNumber, Text());
    return found->second;
  }

  OpenFile& GetInMode(std::int16_t number, bool (*allowed)(FileMode)) {
    OpenFile& file = Get(number);
    if (!allowed(file.mode)) Fail(fs::kBadFileMode, file.name);
    return file;
  }

  void Close(std::int16_t number) {
    if (number < kLowestNumber || number > kHighestNumber) Fail(fs::kBadNameOrNumber, Text());
    const auto found = open.find(number);
    if (found == open.end()) return;
    OpenFile& file = found->second;
    if (file.descriptor >= 0) {
      if (!file.replacement.empty() && BeforeSync()) BeforeSync()(file.path);
      if (!file.replacement.empty() && fsync(file.descriptor) != 0) {
        FailErrno(errno, file.path, file.name);
      }
      const int descriptor = file.descriptor;
      file.descriptor = -1;
      if (close(descriptor) != 0 && errno != EINTR) FailErrno(errno, file.path, file.name);
    }
    if (!file.replacement.empty()) {
      if (rename(file.replacement.c_str(), file.path.c_str()) != 0) {
        FailErrno(errno, file.path, file.name);
      }
      file.replacement.clear();
      SyncDirectory(file);
    }
    open.erase(found);
  }

  // Makes the new name of a replaced file last through a crash.
  void SyncDirectory(OpenFile& file) {
    const std::string directory = fs::DirectoryOf(file.path);
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;  // a directory that cannot be opened for reading
    const int result = fsync(descriptor);
    const int error = errno;
    close(descriptor);
    if (result != 0 && error != EINVAL) FailErrno(error, file.path, file.name);
  }

  // Writes `count` bytes as far as the write limit allows; a write cut short
  // by it is a full disk.
  void Write(OpenFile& file, const std::uint8_t* bytes, std::size_t count, off_t offset) {
    std::size_t allowed = count;
    if (write_budget >= 0) allowed = std::min(count, static_cast<std::size_t>(write_budget));
    if (const int error = fs::WriteAll(file.descriptor, bytes, allowed, offset)) {
      FailErrno(error, file.path, file.name);
    }
    if (write_budget >= 0) write_budget -= static_cast<long>(allowed);
    if (allowed < count) Fail(fs::kDiskFull, file.name);
  }

  void WriteText(std::int16_t number, const std::string& bytes) {
    OpenFile& file = GetInMode(
        number, [](FileMode m) { return m == FileMode::ModeOutput || m == FileMode::ModeAppend; });
    Write(file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), -1);
  }

  OpenFile& GetRecords(std::int16_t number, std::size_t buffer_size) {
    OpenFile& file = GetInMode(number, [](FileMode m) { return m == FileMode::ModeRecords; });
    if (buffer_size != static_cast<std::size_t>(file.record_length)) {
      Fail(fs::kBadRecordLength, file.name);
    }
    return file;
  }

  static off_t RecordOffset(const OpenFile& file) {
    return static_cast<off_t>((file.record - 1) * file.record_length);
  }

  // Runs one reader over the contents of a file open for reading.
  template <typename Value>
  Value Read(std::int16_t number, ReadStatus (*reader)(TextCursor&, Value&)) {
    OpenFile& file = GetInMode(number, [](FileMode m) { return m == FileMode::ModeInput; });
    TextCursor cursor{file.contents, file.text_position};
    Value value{};
    const ReadStatus status = reader(cursor, value);
    if (status == ReadStatus::PastEnd) Fail(fs::kPastEnd, file.name);
    if (status == ReadStatus::Overflow) Fail(fs::kOverflow, file.name);
    file.text_position = cursor.position;
    return value;
  }
};

Files::Files(Display& display) : impl_(std::make_unique<Impl>(display)) {}

Files::~Files() { impl_->DropAll(); }

std::int16_t Files::FreeFileNumber() {
  for (std::int16_t number = kLowestNumber; number <= kHighestNumber; ++number) {
    if (!impl_->open.contains(number)) return number;
  }
  impl_->Fail(fs::kTooManyFiles, Text());
}

void Files::OpenFile(const Text& name, std::int16_t number, FileMode mode,
                     std::int16_t record_length, std::int32_t largest) {
  impl_->Open(name, number, mode, record_length, largest);
}

void Files::OpenFileReplacing(const Text& name, std::int16_t number, FileMode mode,
                              std::int16_t record_length, std::int32_t largest) {
  impl_->OpenReplacing(name, number, mode, record_length, largest);
}

void Files::CloseFile(std::int16_t number) { impl_->Close(number); }

void FilesTesting::CloseAll(Files& files) {
  while (!files.impl_->open.empty()) files.impl_->Close(files.impl_->open.begin()->first);
}

std::int32_t Files::FileLength(std::int16_t number) {
  Impl::OpenFile& file = impl_->Get(number);
  if (file.mode == FileMode::ModeInput) return Length32(static_cast<off_t>(file.contents.size()));
  struct stat status {};
  if (fstat(file.descriptor, &status) != 0) impl_->FailErrno(errno, file.path, file.name);
  return Length32(status.st_size);
}

void Files::RemoveLeftoverReplacements(std::span<const Text> names) {
  std::vector<std::string> paths;
  for (const Text& name : names) paths.push_back(fs::OsPath(name));
  const auto among = [](const std::vector<std::string>& list) {
    return [&list](std::string_view name) {
      return std::find(list.begin(), list.end(), name) != list.end();
    };
  };
  fs::RemoveStaleReplacements(".", among(paths));
  // A file kept elsewhere through a link is replaced beside its target.
  for (const std::string& path : paths) {
    const std::string target = fs::FollowLinks(path);
    if (target == path) continue;
    const std::vector<std::string> target_name = {fs::LastPartOf(target)};
    fs::RemoveStaleReplacements(fs::DirectoryOf(target), among(target_name));
  }
}

void Files::DeleteFile(const Text& name) {
  const std::string path = fs::OsPath(name);
  if (path.empty()) impl_->Fail(fs::kBadNameOrNumber, name);
  const std::string pattern = fs::LastPartOf(path);
  if (!fs::HasWildcards(pattern)) {
    if (unlink(path.c_str()) != 0) impl_->FailErrno(errno, path, name);
    return;
  }
  const std::string directory = fs::DirectoryOf(path);
  std::vector<std::string> matches;
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) impl_->FailErrno(errno == ENOENT ? ENOTDIR : errno, path, name);
  while (const dirent* entry = readdir(listing)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name.starts_with('.') && !pattern.starts_with('.')) continue;
    if (!fs::MatchesWildcards(pattern, entry_name)) continue;
    const std::string match = directory + "/" + std::string(entry_name);
    if (!fs::IsDirectory(match)) matches.push_back(match);
  }
  closedir(listing);
  if (matches.empty()) impl_->Fail(fs::kFileNotFound, name);
  for (const std::string& match : matches) {
    if (unlink(match.c_str()) != 0 && errno != ENOENT) impl_->FailErrno(errno, match, name);
  }
}

std::int32_t Files::FileSize(const Text& name) {
  const std::string path = fs::OsPath(name);
  if (path.empty()) impl_->Fail(fs::kBadNameOrNumber, name);
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return -1;
    impl_->FailErrno(errno, path, name);
  }
  // Asked without an open, which could wait on a FIFO; whatever is no
  // regular file (a directory, a FIFO, /dev/zero) is refused, as an open is.
  if (!S_ISREG(status.st_mode)) impl_->FailErrno(fs::kNotRegularFile, path, name);
  return Length32(status.st_size);
}

Text Files::ReadTextField(std::int16_t number) { return impl_->Read(number, ReadTextFieldAt); }

std::int16_t Files::ReadIntegerField(std::int16_t number) {
  return impl_->Read(number, ReadIntegerFieldAt);
}

Text Files::ReadLine(std::int16_t number) { return impl_->Read(number, ReadLineAt); }

void Files::WriteTextLine(std::int16_t number, const Text& text) {
  impl_->WriteText(number, TextLineBytes(text));
}

void Files::WriteIntegerLine(std::int16_t number, std::int16_t value) {
  impl_->WriteText(number, IntegerLineBytes(value));
}

void Files::ReadNextRecord(std::int16_t number, std::span<std::uint8_t> buffer) {
  Impl::OpenFile& file = impl_->GetRecords(number, buffer.size());
  std::size_t got = 0;
  if (const int error = fs::ReadAt(file.descriptor, buffer.data(), buffer.size(),
                                   Impl::RecordOffset(file), got)) {
    impl_->FailErrno(error, file.path, file.name);
  }
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), std::uint8_t{0});
  ++file.record;
}

void Files::WriteNextRecord(std::int16_t number, std::span<const std::uint8_t> buffer) {
  Impl::OpenFile& file = impl_->GetRecords(number, buffer.size());
  impl_->Write(file, buffer.data(), buffer.size(), Impl::RecordOffset(file));
  ++file.record;
}

void FilesTesting::SetBeforeSync(std::function<void(const std::string& path)> hook) {
  BeforeSync() = std::move(hook);
}

void FilesTesting::SetWriteLimit(Files& files, long bytes) {
  files.impl_->write_budget = bytes < 0 ? -1 : bytes;
}

}  // namespace ormen
