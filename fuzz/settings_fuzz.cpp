// Fuzzes the settings file "namn.dat" (records/settings.h): the input is the
// file. Loading may stop only with a file message ("Input past end of file",
// "Overflow"), leaving the file as it was. Whatever was loaded is then
// checked through save, load and save again:
//  - the saved file is six lines with CR LF, the five names in quotes (a name
//    cannot keep a quote inside a quoted field, so the file leaves it out)
//    and the Difficulty in decimal;
//  - loading it gives the same names (less their quotes) and Difficulty;
//  - saving that again gives the same bytes.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/game.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/os/file_system.h"
#include "records/settings.h"

namespace ormen::fuzz {
namespace {

constexpr const char* kSettingsFile = "namn.dat";

struct Settings {
  std::array<Text, 5> names;
  Difficulty difficulty = 0;
  friend bool operator==(const Settings&, const Settings&) = default;
};

std::string Describe(const Settings& settings) {
  std::string text;
  for (const Text& name : settings.names) text += "\"" + Shown(name) + "\" ";
  return text + std::to_string(settings.difficulty);
}

// Loads the settings file of the current directory; false on a fatal stop,
// which only a field read past the end or a number out of range may cause.
bool Load(Settings& settings) {
  const ProgramResult result = RunWithGame([&](Game& game) {
    LoadSettings(game);
    for (std::size_t i = 0; i < settings.names.size(); ++i) {
      settings.names[i] = game.recent_names[i + 1];
    }
    settings.difficulty = game.difficulty;
  });
  if (result.message.empty() && result.exit_status == 0 && !result.stopped) return true;
  if (result.message != file_system::kPastEnd && result.message != file_system::kOverflow) {
    Finding("loading the settings ends with \"" + result.message + "\", status " +
            std::to_string(result.exit_status));
  }
  return false;
}

// Saves `settings` to the settings file and gives its bytes. The file there
// is removed first: a save merges with a file another game left, and these
// are this run's own settings, written as they are.
std::string Save(const Settings& settings) {
  std::remove(kSettingsFile);
  const ProgramResult result = RunWithGame([&](Game& game) {
    for (std::size_t i = 0; i < settings.names.size(); ++i) {
      game.recent_names[i + 1] = settings.names[i];
    }
    game.difficulty = settings.difficulty;
    SaveSettings(game);
  });
  if (!result.message.empty() || result.exit_status != 0) {
    Finding("saving the settings " + Describe(settings) + " stops with \"" + result.message + "\"");
  }
  return ReadFile(kSettingsFile);
}

Text WithoutQuotes(const Text& name) {
  Text kept;
  for (const char c : name)
    if (c != '"') kept += c;
  return kept;
}

// The settings as the file can hold them.
Settings Storable(const Settings& settings) {
  Settings storable = settings;
  for (Text& name : storable.names) name = WithoutQuotes(name);
  return storable;
}

// The bytes of the file for `settings`, written out by the rule of the format.
std::string FileBytes(const Settings& settings) {
  std::string bytes;
  for (const Text& name : settings.names) bytes += "\"" + name + "\"\r\n";
  return bytes + std::to_string(settings.difficulty) + "\r\n";
}

void CheckRoundTrip(const Settings& loaded) {
  const Settings storable = Storable(loaded);
  const std::string saved = Save(loaded);
  if (saved != FileBytes(storable)) {
    Finding("the settings " + Describe(loaded) + " are saved as " + Shown(saved, 400));
  }
  Settings again;
  if (!Load(again)) Finding("the saved settings file " + Shown(saved, 400) + " does not load");
  if (!(again == storable)) {
    Finding("the saved settings " + Describe(storable) + " load as " + Describe(again));
  }
  const std::string saved_again = Save(again);
  if (saved_again != saved) {
    Finding("the settings saved again give " + Shown(saved_again, 400) + " instead of " +
            Shown(saved, 400));
  }
}

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  const fuzz::PlayDirScope play_dir;
  const std::string_view bytes = fuzz::InputBytes(data, size);
  fuzz::WriteFile(fuzz::kSettingsFile, bytes);
  fuzz::Settings loaded;
  const bool ok = fuzz::Load(loaded);
  fuzz::Require(fuzz::ReadFile(fuzz::kSettingsFile) == bytes, "loading changed the settings file");
  if (ok) fuzz::CheckRoundTrip(loaded);
  return 0;
}
