/*
 * Turns the arguments of `ormen` into a CommandLine and holds the help text. ParseCommandLine
 * gives ScanOptions the option tables and a callback that offers each option to TakeSharedOption
 * first and otherwise writes it into `line`. The callback answers with an empty string or the text
 * of a fault. After the scan the shared values are copied over, and AskedFor turns them and the
 * fault into the action.
 */
#include "programs/command_line.h"

#include <charconv>
#include <system_error>

#include "app/option_scan.h"
#include "platform/machine/decimal_number.h"

namespace ormen {

namespace {

// Long options without a letter need codes of their own; counting up from kFirstOwnOption keeps
// them apart from 'f', 'w' and 's' in the switch of ParseCommandLine.
enum OwnLongOnly { kReplay = kFirstOwnOption, kSound, kNoSound };

// A number of plain digits with at most one point ("2", "1.5"), from 1 to 8.
bool ParseScale(const std::string& text, double& scale) {
  // Sifted before the conversion, so that signs, exponents, blanks, ".5", "2." and "1.2.3" are
  // refused whatever ReadDecimal would take. Without a point both searches give npos and compare
  // equal, so "2" passes.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.') != text.rfind('.') || text.front() == '.' || text.back() == '.')
    return false;
  double value = 0;
  const auto [end, error] = ReadDecimal(text.data(), text.data() + text.size(), value);
  // Both ends of the range are allowed: "8" and "8.0" pass, "0.9" and "8.01" do not. `scale` is
  // written only after this test, so a refused text leaves the caller's value as it was.
  if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > kMaxWindowScale)
    return false;
  scale = value;
  return true;
}

// Starts from a fresh CommandLine, so options read before the fault do not reach the caller.
CommandLine Wrong(std::string error) {
  CommandLine wrong;
  wrong.action = CommandAction::Wrong;
  wrong.error = std::move(error);
  return wrong;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  SharedOptions shared;
  // Besides the shared options (programs/shared_options.h).
  const std::vector<option> options = LongOptions({
      {"fullscreen", no_argument, nullptr, 'f'},
      {"window", no_argument, nullptr, 'w'},
      {"scale", required_argument, nullptr, 's'},
      {"replay", required_argument, nullptr, kReplay},
      {"sound", no_argument, nullptr, kSound},
      {"no-sound", no_argument, nullptr, kNoSound},
  });
  const std::string fault = ScanOptions(
      arguments, ShortOptions("fws:").c_str(), options.data(), [&](int code, const char* value) {
        // The test is whether the optional holds a string, not whether that string is empty: a
        // shared option taken without fault also has to return here, with "".
        if (std::optional<std::string> taken = TakeSharedOption(code, value, shared)) return *taken;
        switch (code) {
          // The last of -f and -w wins, as each overwrites the other. With neither, the optional
          // stays unset, which is not the same as false.
          case 'f':
            line.fullscreen = true;
            break;
          case 'w':
            line.fullscreen = false;
            break;
          case 's':
            // `value` is made a string without a null test only in this case and kReplay, both
            // declared with required_argument; a new option without an argument must not do so.
            if (!ParseScale(value, line.scale))
              return "invalid window scale '" + std::string(value) + "' (a number from 1 to " +
                     std::to_string(kMaxWindowScale) + ", such as 1.5)";
            break;
          case kSound:
          case kNoSound:
            line.sound = code == kSound;
            break;
          case kReplay:
            // An empty name would leave replay_file looking as if --replay had not been given, so
            // it is refused here.
            if (value[0] == '\0') return std::string("option '--replay' needs a file, not ''");
            line.replay_file = value;
            break;
          default:
            break;
        }
        return std::string();
      });
  line.play_dir = shared.play_dir;
  line.language = shared.language;
  // Comes after the whole scan, as the answer depends on the shared options and the fault
  // together.
  line.action = AskedFor(shared, fault);
  if (line.action == CommandAction::Wrong) return Wrong(fault);
  return line;
}

// LanguageCodes() is put in at run time, but the scale's range is written out in the text: whoever
// changes kMaxWindowScale must change "1 to 8" here too.
std::string UsageText() {
  return "Usage: ormen [OPTION]...\n"
         "Ormen, a snake game: steer the snake to the food, past the walls of each stage.\n"
         "\n"
         "Options:\n"
         "  -h, --help            show this help and exit\n"
         "      --version         show the version and exit\n"
         "  -f, --fullscreen      start in fullscreen\n"
         "  -w, --window          start in a window (the default, unless the last run\n"
         "                        ended in fullscreen)\n"
         "  -s, --scale N         the window at N times 640x480, N from 1 to 8 (1.5 too;\n"
         "                        default: the size the player last gave it, else the\n"
         "                        largest 4:3 window that fits the screen)\n"
         "      --play-dir DIR    play in DIR instead of the player's play directory\n"
         "      --data-dir DIR    take the asset files from DIR\n"
         "      --copy-assets     with --play-dir: copy missing asset files into DIR\n"
         "      --replay FILE     watch a kept game (Esc ends it, Enter pauses it)\n"
         "      --sound, --no-sound\n"
         "                        the game's sounds on or off (default: as last time,\n"
         "                        else off; F2 toggles them)\n"
         "      --language CODE   the game's language: " +
         LanguageCodes() +
         "\n"
         "                        (sv, Swedish, is the default); kept for the next runs\n"
         "\n"
         "Keys:\n"
         "  arrow keys, keypad    steer the snake; move the cursor in the menus\n"
         "  Enter                 choose; pause the game (any key goes on)\n"
         "  Esc                   end the game\n"
         "  s, l, a               Spela, Level, Avsluta in the main menu\n"
         "                        (in English p, l, q: Play, Level, Quit)\n"
         "  l, m, s, e            Lätt, Mellan, Svår, Extrem in the Level menu\n"
         "                        (in English e, m, h, i: Easy, Medium, Hard, Insane)\n"
         "  Tab                   at the name entry: the last names used\n"
         "  j, n                  \"Vill du spela igen?\": yes, no (in English y, n)\n"
         "  Alt+Enter             fullscreen or window\n"
         "  F2                    sound on or off\n"
         "  F1                    help: the keys over the picture (any key closes it)\n"
         "  Alt+F4                quit at once (in play and at the question)\n"
         "\n"
         "Files:\n"
         "  The game plays in ${XDG_DATA_HOME:-$HOME/.local/share}/ormen, made when\n"
         "  missing; it keeps the highscores of each Difficulty (hi1.dat ... hi5.dat)\n"
         "  and the settings (namn.dat) there, and copies in the asset files it lacks\n"
         "  (palette.pal, vilbor.img, 2.img) from its installed data, never replacing\n"
         "  a file. Every game is kept as a replay in its replays/ folder: all that\n"
         "  entered a highscore table, and the last 20 others. The window's size, the\n"
         "  fullscreen, the sound and the language of the last run are kept in\n"
         "  ${XDG_CONFIG_HOME:-$HOME/.config}/ormen/preferences.\n"
         "\n"
         "Exit status: 0 when the player ends the game, 1 after a fault that stops it,\n"
         "2 for a wrong command line.\n";
}

}  // namespace ormen
