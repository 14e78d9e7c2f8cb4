/*
 * Turns the program's arguments into a CommandLine value and builds the help and version texts.
 * ParseCommandLine feeds a private copy of the arguments to getopt_long and fills the result
 * option by option. The first fault ends the scan at once, and Wrong then returns a fresh result
 * holding just the error. getopt_long reports through the globals optind, optopt and optarg, which
 * the helpers depend on, so two parses must not run at the same time.
 */
#include "app/command_line.h"

#include <getopt.h>

#include "app/build_version.h"
#include "app/program.h"

namespace ormen {

namespace {

// Codes start at 256, above every character value, so an option without a short letter cannot be
// mistaken for one in the switch.
enum LongOnly { kVersion = 256, kPlayDir, kDataDir, kCopyAssets };

// A null flag field makes getopt_long return the last field, so --help and -h reach the same case.
// The zeroed entry ends the table.
constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"fullscreen", no_argument, nullptr, 'f'},
    {"window", no_argument, nullptr, 'w'},
    {"scale", required_argument, nullptr, 's'},
    {"play-dir", required_argument, nullptr, kPlayDir},
    {"data-dir", required_argument, nullptr, kDataDir},
    {"copy-assets", no_argument, nullptr, kCopyAssets},
    {nullptr, 0, nullptr, 0},
};
// Leading ':' : a missing value is told apart from an unknown option.
constexpr const char* kShortOptions = ":hfws:";

bool ParseScale(const std::string& text, int& scale) {
  // Exactly one digit is taken: "8" passes, "9" is above the limit, and "10" or "08" fail on
  // length. This works only while kMaxWindowScale is a single digit.
  if (text.empty() || text.size() > 1 || text[0] < '1' || text[0] > '0' + kMaxWindowScale)
    return false;
  scale = text[0] - '0';
  return true;
}

// The option as the player wrote it, for messages.
std::string Written(const std::vector<char*>& argv, int index) {
  // argv ends with a null pointer, so the last usable index is its size minus 2. Index 0 is the
  // program's name, never an option.
  if (index <= 0 || index + 1 >= static_cast<int>(argv.size())) return "?";
  std::string written = argv[static_cast<std::size_t>(index)];
  // Drops an attached value: "--bad=3" becomes "--bad".
  if (const std::size_t equals = written.find('='); equals != std::string::npos)
    written.resize(equals);
  return written;
}

CommandLine Wrong(std::string error) {
  CommandLine wrong;
  wrong.action = CommandAction::Wrong;
  wrong.error = std::move(error);
  return wrong;
}

// An option getopt_long did not take: a long one it does not know (optopt
// 0), a long one given a value it does not take (optopt its code), or an
// unknown letter (optopt the letter).
CommandLine Unknown(const std::string& written) {
  // This test comes first because the table's closing entry also has the code 0.
  if (optopt == 0) return Wrong("unrecognized option '" + written + "'");
  // "--help=x" leaves 'h' in optopt, which finds "help" here. The message gives the table's full
  // name even when the player shortened it.
  for (const ::option& known : kOptions)
    if (known.name != nullptr && known.val == optopt)
      return Wrong(std::string("option '--") + known.name + "' doesn't allow an argument");
  return Wrong("invalid option -- '" + std::string(1, static_cast<char>(optopt)) + "'");
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  // getopt_long permutes and keeps pointers into what it is given: a copy.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  // These pointers go into the strings of copies, which must not grow or be reassigned while the
  // scan runs.
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  CommandLine line;
  optind = 0;  // a fresh scan (glibc), also when parsed before
  opterr = 0;  // the messages are ours
  for (;;) {
    const int code = getopt_long(argc, argv.data(), kShortOptions, kOptions, nullptr);
    // -1 means that no options are left.
    if (code == -1) break;
    switch (code) {
      case 'h':
        // The scan goes on after this, so a later fault still turns a request for help into Wrong.
        line.action = CommandAction::Help;
        break;
      case kVersion:
        // Help wins over Version in either order.
        if (line.action != CommandAction::Help) line.action = CommandAction::Version;
        break;
      case 'f':
        line.fullscreen = true;
        break;
      case 'w':
        // Of several -f and -w the last one counts; with neither, the field stays unset.
        line.fullscreen = false;
        break;
      case 's':
        if (!ParseScale(optarg, line.scale))
          return Wrong("invalid window scale '" + std::string(optarg) + "' (a whole number from 1 to " +
                       std::to_string(kMaxWindowScale) + ")");
        break;
      case kPlayDir:
      case kDataDir:
        // "--play-dir=" gives an empty but non-null value, so the first character can be tested
        // directly.
        if (optarg[0] == '\0')
          return Wrong(std::string("option '--") + (code == kPlayDir ? "play-dir" : "data-dir") +
                       "' needs a directory, not ''");
        (code == kPlayDir ? line.play_dir.play_dir : line.play_dir.data_dir) = optarg;
        break;
      case kCopyAssets:
        line.play_dir.copy_assets = true;
        break;
      case ':':
        // optind has already moved past the option, which is therefore one place back.
        return Wrong("option '" + Written(argv, optind - 1) + "' requires an argument");
      default:  // '?'
        return Unknown(Written(argv, optind - 1));
    }
  }
  if (optind < argc) return Wrong("unexpected argument '" + copies[static_cast<std::size_t>(optind)] + "'");
  return line;
}

// The scale limit and the exit statuses are written out by hand here, so a change to their
// constants must be repeated in this text.
std::string UsageText() {
  return "Usage: ormen [OPTION]...\n"
         "Ormen, a snake game: steer the snake to the food, past the walls of each stage.\n"
         "\n"
         "Options:\n"
         "  -h, --help            show this help and exit\n"
         "      --version         show the version and exit\n"
         "  -f, --fullscreen      start in fullscreen\n"
         "  -w, --window          start in a window (the default)\n"
         "  -s, --scale N         the window at N times 640x480, N from 1 to 8\n"
         "                        (default: the largest that fits the screen)\n"
         "      --play-dir DIR    play in DIR instead of the player's play directory\n"
         "      --data-dir DIR    take the asset files from DIR\n"
         "      --copy-assets     with --play-dir: copy missing asset files into DIR\n"
         "\n"
         "Keys:\n"
         "  arrow keys            steer the snake; choose in the menus\n"
         "  Enter                 choose; pause the game (any key goes on)\n"
         "  Esc                   end the game\n"
         "  S, L, A               Spela, Level, Avsluta in the main menu\n"
         "  Tab                   at the name entry: the last names used\n"
         "  j, n                  \"Vill du spela igen?\": yes, no\n"
         "  Alt+Enter             fullscreen or window\n"
         "  Alt+F4                quit at once (in play and at the question)\n"
         "\n"
         "Files:\n"
         "  The game plays in ${XDG_DATA_HOME:-$HOME/.local/share}/ormen, made when\n"
         "  missing; it keeps the highscores (hi2.dat) and the settings (namn.dat)\n"
         "  there, and copies in the asset files it lacks (palette.pal, vilbor.img,\n"
         "  2.img) from its installed data, never replacing a file.\n"
         "\n"
         "Exit status: 0 when the player ends the game, 1 after a fault that stops it,\n"
         "2 for a wrong command line.\n";
}

std::string VersionText(const std::string& program_name) {
  std::string text = program_name + " " + kVersionText + "\n";
  // BuildVersion must not return null, as its first character is read unchecked.
  if (BuildVersion()[0] != '\0') text += std::string("build ") + BuildVersion() + "\n";
  return text;
}

}  // namespace ormen
