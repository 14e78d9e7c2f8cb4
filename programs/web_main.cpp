// The game in a web page: the page (web/main.js) calls these once the
// browser's storage is read and this tab holds it. Each runs the program to
// its end, as the desktop's main does, in the play directory in that
// storage; the page starts the next run.
#include <optional>
#include <string>
#include <utility>

#include "app/program.h"
#include "app/watch.h"
#include "platform/os/preferences.h"
#include "platform/web/web_display.h"
#include "platform/window/overlay_card.h"
#include "platform/window/windowed_display.h"
#include "programs/run_start.h"
#include "records/name_rules.h"
#include "replay/replay_format.h"

namespace {

// The page mounts the browser's storage here (storage.js); the asset files are
// embedded in the program at kDataDir.
constexpr const char* kPlayDir = "/ormen/play";
constexpr const char* kPreferencesPath = "/ormen/preferences";
constexpr const char* kDataDir = "/ormen-data";

// The page's preferences: the sound's on or off, the language and whether
// the hint of F1 was shown (the page has the size, and fullscreen needs the
// player's own gesture).
ormen::Preferences LoadPagePreferences() {
  const ormen::LoadedPreferences loaded = ormen::LoadPreferences(kPreferencesPath);
  if (!loaded.note.empty()) ormen::TellPage(loaded.note);
  return loaded.preferences;
}

ormen::WebOptions WebOptionsOf(const ormen::Preferences& preferences, double start_time_of_day) {
  return {.sound = preferences.sound.value_or(false), .start_time_of_day = start_time_of_day};
}

// The language of a run: the one the page asks for ("en" or "sv": its
// address's, its button's or its preferences'), Swedish for any other.
ormen::Language RunLanguage(const char* code) {
  return ormen::LanguageOfCode(code ? code : "").value_or(ormen::Language::kSwedish);
}

// What the page's preferences are to keep of a run's language.
std::optional<ormen::Language> KeptLanguage(const ormen::Preferences& loaded,
                                            ormen::Language language) {
  ormen::Preferences kept{.language = loaded.language};
  ormen::RememberLanguage(kept, language);
  return kept.language;
}

// Whether the hint was shown before this run (`hinted`) or in it.
void SavePagePreferences(const ormen::WebDisplay& display, bool hinted,
                         std::optional<ormen::Language> language) {
  ormen::Preferences preferences;
  preferences.sound = display.SoundOn();
  preferences.language = language;
  if (hinted || display.HelpHintShown()) preferences.help_hint_shown = true;
  if (const std::string fault = ormen::SavePreferences(kPreferencesPath, preferences);
      !fault.empty())
    ormen::TellPage(fault);
}

// The start in the page: the play directory in the browser's storage made,
// filled and entered, then the replay to watch read; the notes and the
// fault that ends a start told to the page.
ormen::Start StartInPage(std::optional<std::string> replay_file) {
  return ormen::StartRun(
      {.replay_file = std::move(replay_file),
       .play_dir =
           ormen::PlayDirRequest{.play_dir = kPlayDir, .data_dir = kDataDir, .copy_assets = true}},
      {.tell = ormen::TellPage, .end = [](int status, const std::string& fault) {
         ormen::TellPageEnd(status, fault);
         return status;
       }});
}

// The end as the page shows it: the fatal stop's message, or what the text
// screen said last when the game ended before its picture (a damaged file).
int End(ormen::WebDisplay& display, bool hinted, std::optional<ormen::Language> language,
        const ormen::ProgramResult& result) {
  SavePagePreferences(display, hinted, language);
  std::string told;
  if (result.exit_status != 0)
    told = !display.FatalStopTold().empty() ? display.FatalStopTold() : display.LastTerminalLine();
  ormen::TellPageEnd(result.exit_status, told);
  return result.exit_status;
}

}  // namespace

// `start_time_of_day`: negative for the real clock, else the clock's time at
// the start, running by frames (the page's tests). `title_show`: 0 to start
// at the main menu, as the page does after a kept game watched. `language`:
// the code the page plays in (ormen_web_preferred_language's, unless the
// player chose another). A language other than the preferences' is kept at
// once, so that the page reloaded has it even when this run is cut short.
extern "C" int ormen_web_play(double start_time_of_day, int title_show, const char* language) {
  using namespace ormen;
  if (const Start start = StartInPage(std::nullopt); start.ended) return *start.ended;
  const Preferences preferences = LoadPagePreferences();
  const Language played = RunLanguage(language);
  const std::optional<Language> kept = KeptLanguage(preferences, played);
  WebDisplay display(WebOptionsOf(preferences, start_time_of_day));
  display.SetLanguage(played);
  const bool hinted = preferences.help_hint_shown.value_or(false);
  if (kept != preferences.language) SavePagePreferences(display, hinted, kept);
  if (!hinted) display.OfferHelpHint();
  display.OnHidden([&display, hinted, kept] { SavePagePreferences(display, hinted, kept); });
  return End(display, hinted, kept,
             RunProgram(display, {.title_show = title_show != 0, .language = played}));
}

// The replay at `path` watched in its own language; `language` is the
// page's, kept as ormen_web_play keeps it.
extern "C" int ormen_web_watch(const char* path, const char* language) {
  using namespace ormen;
  const Start start = StartInPage(path);
  if (start.ended) return *start.ended;
  const Preferences preferences = LoadPagePreferences();
  const Language page_language = RunLanguage(language);
  WebDisplay display(WebOptionsOf(preferences, -1));
  display.SetLanguage(page_language);
  display.ShowCardFor(ReplayCard(page_language), kReplayCardFrames);
  PlaybackOutcome watched;
  return End(display, preferences.help_hint_shown.value_or(false),
             KeptLanguage(preferences, page_language),
             RunStarted(display, start, watched, page_language));
}

// The language the page's preferences name ("en" or "sv"; Swedish when
// they name none), for the page's own texts before it asks for another.
extern "C" const char* ormen_web_preferred_language() {
  const ormen::LoadedPreferences loaded = ormen::LoadPreferences(kPreferencesPath);
  return ormen::LanguageCode(loaded.preferences.language.value_or(ormen::Language::kSwedish))
      .data();
}

// The largest replay file the game reads: the page refuses a larger one by
// its size, before a byte of it is read into the page's memory.
extern "C" int ormen_web_largest_replay() { return static_cast<int>(ormen::kLargestReplayBytes); }

// The name `utf8` as the game's name entry takes it (records/name_rules.h),
// written to `out` (UTF-8 and its NUL, in `size` bytes), so that the page's
// name field is held to the game's own rules: its length, or 0 when the
// entry would not take the name (`out` then holds "").
extern "C" int ormen_web_table_name(const char* utf8, char* out, int size) {
  std::string error;
  const std::string kept = ormen::NameByGameRules(utf8 ? utf8 : "", error);
  if (size <= 0) return 0;
  if (kept.size() + 1 > static_cast<std::size_t>(size)) {
    out[0] = '\0';
    return 0;
  }
  kept.copy(out, kept.size());
  out[kept.size()] = '\0';
  return static_cast<int>(kept.size());
}
