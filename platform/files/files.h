// The file services: numbered open files in the current directory, text files
// read field by field or line by line (a line ends at CR LF, a lone CR or a
// lone LF) and written line by line (CR LF, no character translation), and
// record files read and written record by record. Only regular files are
// opened; anything else (a directory, a FIFO, a device) is an access error.
// Every failure is a fatal stop with the message the game's files can meet.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/machine/text.h"

namespace ormen {

class Display;

enum class FileMode : std::int16_t {
  ModeInput = 1,
  ModeOutput = 2,
  ModeRecords = 4,
  ModeAppend = 8,
};

inline constexpr std::int16_t kDefaultRecordLength = 128;
// An open's `largest` for a file of any size.
inline constexpr std::int32_t kAnySize = -1;

// The readers over bytes: a cursor into a text file's contents. The file
// services read through it, and tests can feed it any bytes. A field ends at
// a comma or a line end (an integer field also at a blank); a line at its
// line end: CR LF, CR or LF.
struct TextCursor {
  std::string_view bytes;
  std::size_t position = 0;
};

// Each gives PastEnd when nothing but blanks is left to read ("Input past end
// of file"; a line read only at the very end); ReadIntegerFieldAt gives
// Overflow for a number outside -32768..32767. On Ok the cursor stands after
// the field or line and its terminator.
enum class ReadStatus { Ok, PastEnd, Overflow };
ReadStatus ReadTextFieldAt(TextCursor& cursor, Text& value);
ReadStatus ReadIntegerFieldAt(TextCursor& cursor, std::int16_t& value);
ReadStatus ReadLineAt(TextCursor& cursor, Text& value);

// The bytes WriteTextLine and WriteIntegerLine write.
std::string TextLineBytes(const Text& text);
std::string IntegerLineBytes(std::int16_t value);

class Files {
 public:
  explicit Files(Display& display);
  // Closes every open file. A file opened with OpenFileReplacing that was
  // not closed is dropped: its new contents are removed, the old file stays.
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  std::int16_t FreeFileNumber();
  // `largest` is the most bytes of the file the game takes, kAnySize for no
  // limit. In ModeInput, which reads the file whole, a larger file is refused
  // by its size before a byte of it is read, with "Input past end of file",
  // the stop the game's readers give a file that does not read as theirs. The
  // other modes read and write in place and take no notice of it.
  void OpenFile(const Text& name, std::int16_t number, FileMode mode,
                std::int16_t record_length = -1, std::int32_t largest = kAnySize);
  // As OpenFile in ModeOutput or ModeRecords, but the writes go to a new file
  // beside it that replaces the old one only when CloseFile has written and
  // flushed it whole, so a save cut short never leaves a torn file. In
  // ModeRecords and ModeAppend the new file starts as a copy of the old one,
  // of at most its first `largest` bytes; ModeInput opens as OpenFile does.
  void OpenFileReplacing(const Text& name, std::int16_t number, FileMode mode,
                         std::int16_t record_length = -1, std::int32_t largest = kAnySize);
  // Removes the new files that replacing saves of the files `names` left
  // behind (killed before they could rename them) whose process no longer
  // runs: beside each in the current directory, and beside the target of
  // one that is a symbolic link, where its saves write, those of the
  // target's name. Nothing else is touched. Called under the play
  // directory's lock (platform/files/shared_saves.h).
  void RemoveLeftoverReplacements(std::span<const Text> names);
  // Closing a number that is not open does nothing.
  void CloseFile(std::int16_t number);
  std::int32_t FileLength(std::int16_t number);
  // "*" and "?" in the last part of the name match any characters and any
  // one character (names starting with "." only when the pattern does).
  void DeleteFile(const Text& name);
  // The size of a file in bytes, or -1 when there is none; nothing is created
  // and nothing is opened. An entry that is no regular file stops as an open
  // of it would.
  std::int32_t FileSize(const Text& name);

  Text ReadTextField(std::int16_t number);
  std::int16_t ReadIntegerField(std::int16_t number);
  Text ReadLine(std::int16_t number);
  void WriteTextLine(std::int16_t number, const Text& text);
  void WriteIntegerLine(std::int16_t number, std::int16_t value);
  void ReadNextRecord(std::int16_t number, std::span<std::uint8_t> buffer);
  void WriteNextRecord(std::int16_t number, std::span<const std::uint8_t> buffer);

 private:
  friend struct FilesTesting;  // platform/files/files_testing.h
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ormen
