// The shared part of the fuzz targets: findings, the play directory of the
// process, the asset files, reader runs and the file services' messages.
#include "fuzz/support/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include "platform/headless/headless_display.h"
#include "platform/os/file_system.h"

#ifndef ORMEN_DATA_DIR_DEFAULT
#error "ORMEN_DATA_DIR_DEFAULT must name the data/ folder of the source tree"
#endif

namespace ormen::fuzz {

namespace fsys = std::filesystem;

namespace {

fsys::path& PlayDirPath() {
  static fsys::path path;
  return path;
}

// The directory the process was started in, where libFuzzer reads its inputs
// and writes its reproducers.
fsys::path& StartDir() {
  static fsys::path path;
  return path;
}

// An empty start directory means no play directory was ever made, so there is nowhere to go back
// to. The error code overload is needed because this runs in a destructor and at process exit,
// where an exception would terminate the process.
void LeavePlayDir() {
  if (StartDir().empty()) return;
  std::error_code ignored;
  fsys::current_path(StartDir(), ignored);
}

// Leaves first, so the process does not stay inside a deleted directory. The path is not cleared,
// but a second call finds nothing to remove and does no harm.
void RemovePlayDir() {
  if (PlayDirPath().empty()) return;
  LeavePlayDir();
  std::error_code ignored;
  fsys::remove_all(PlayDirPath(), ignored);
}

// Where the play directories go: a tmpfs when there is one, since every
// save of the settings syncs its file and its directory.
fsys::path ScratchRoot() {
  // A variable that is set but empty counts as unset.
  if (const char* root = std::getenv("ORMEN_FUZZ_TMP"); root != nullptr && *root != '\0') {
    return root;
  }
  std::error_code error;
  // With an error code, a system without /dev/shm gives false here instead of an exception. The
  // access check passes over a tmpfs this user cannot write to.
  if (fsys::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fsys::temp_directory_path();
}

void MakePlayDir() {
  const fsys::path root = ScratchRoot();
  fsys::create_directories(root);
  std::string pattern = (root / "ormen-fuzz-XXXXXX").string();
  // mkdtemp replaces the six X in place, so `pattern` holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("ormen fuzz: cannot make a play directory");
    std::abort();
  }
  PlayDirPath() = pattern;
  // Must be taken before PlayDirScope changes the current directory, or leaving would lead back
  // into the play directory.
  StartDir() = fsys::current_path();
  // Registered after both static paths exist, so at exit the handler runs before they are
  // destroyed.
  std::atexit(RemovePlayDir);
}

fsys::path DataDir() {
  if (const char* dir = std::getenv("ORMEN_DATA_DIR"); dir != nullptr && *dir != '\0') return dir;
  return ORMEN_DATA_DIR_DEFAULT;
}

}  // namespace

void Finding(const std::string& what) {
  std::fprintf(stderr, "\n==ormen fuzz== FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  // abort runs no atexit handlers, so the directory has to be removed here. This also returns to
  // the start directory before libFuzzer writes the reproducer.
  RemovePlayDir();
  std::abort();
}

void Note(const std::string& what) {
  static const bool kVerbose = std::getenv("ORMEN_FUZZ_VERBOSE") != nullptr;
  if (kVerbose) std::fprintf(stderr, "==ormen fuzz== %s\n", what.c_str());
}

// `limit` counts input bytes, not printed characters: 200 bytes at the default limit give 120 of
// them, then "... (200 bytes)". A backslash is escaped too, as \x5C, so a printed \x0A can only
// mean the byte itself.
std::string Shown(std::string_view bytes, std::size_t limit) {
  std::string shown;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    // Without the cast a byte from 0x80 up could be negative and print as eight hex digits.
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  if (bytes.size() > limit) shown += "... (" + std::to_string(bytes.size()) + " bytes)";
  return shown;
}

PlayDirScope::PlayDirScope() {
  if (PlayDirPath().empty()) MakePlayDir();
  fsys::current_path(PlayDirPath());
  // Only the entries go; the directory itself stays, since it is now the current one.
  for (const auto& entry : fsys::directory_iterator(PlayDirPath())) fsys::remove_all(entry.path());
}

PlayDirScope::~PlayDirScope() { LeavePlayDir(); }

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Finding("the fuzz target cannot write " + name);
}

// `missing` lets a caller tell an absent file from an empty one.
std::string ReadFile(const std::string& name, const std::string& missing) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return missing;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The map sorts by name, so two snapshots can be compared whatever order the directory lists its
// entries in.
std::map<std::string, std::string> DirectoryFiles() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fsys::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_regular_file() ? ReadFile(name) : std::string("(not a file)");
  }
  return files;
}

// Entries are never erased or changed, and a map does not move its elements, so the reference, and
// views into it, stay valid while other assets are loaded.
const std::string& AssetFile(const std::string& name) {
  static std::map<std::string, std::string> assets;
  const auto found = assets.find(name);
  if (found != assets.end()) return found->second;
  std::ifstream in(DataDir() / name, std::ios::binary);
  if (!in) Finding("the asset " + (DataDir() / name).string() + " cannot be read");
  return assets[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAssets() {
  for (const char* name : {"palette.pal", "vilbor.img", "2.img"}) WriteFile(name, AssetFile(name));
}

// The display is declared first so that it outlives the game built on it. Only `body` runs inside
// RunToEnd; the game is constructed before it.
ProgramResult RunWithGame(const std::function<void(Game&)>& body) {
  HeadlessDisplay display;
  Game game(display);
  return RunToEnd(display, [&] { body(game); });
}

// Compares the whole text, so a known message with anything added does not count.
bool IsFileMessage(const std::string& message) {
  namespace fs = file_system;
  for (const char* known :
       {fs::kFileNotFound, fs::kPathNotFound, fs::kAccessError, fs::kDiskFull, fs::kPastEnd,
        fs::kOverflow, fs::kAlreadyOpen, fs::kBadNameOrNumber, fs::kBadFileMode,
        fs::kBadRecordLength, fs::kTooManyFiles, fs::kDeviceError}) {
    if (message == known) return true;
  }
  return false;
}

}  // namespace ormen::fuzz

// Every target starts so: the game tells each fatal stop on std::cerr, which
// would fill the fuzzer's output; the sanitizers and libFuzzer write to the
// descriptor itself and are not affected.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Without a buffer the stream goes bad and drops what is written to it. Finding and Note use
  // stderr through stdio, so their lines still appear.
  std::cerr.rdbuf(nullptr);
  return 0;
}
