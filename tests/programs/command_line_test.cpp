// The command line of ormen: what each command line asks for, and the one
// line that says what is wrong with the others.
#include "programs/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace ormen {
namespace {

// Turns a line of text into an argument list, parses it, and folds the result back into one line
// of text, so that each case is a pair of strings. Words splits the line, ParseCommandLine reads
// the words, and Asked writes what came out; the parameterised test compares that with the text
// its case expects. Two further tests cover parsing repeatedly in one process and the first line
// of the version text.
std::vector<std::string> Words(const std::string& line) {
  // The program's name takes the first place, as in argv, so the empty line still gives a list of
  // one word.
  std::vector<std::string> words{"ormen"};
  std::istringstream in(line);
  // Words are split at white space alone, with no shell quoting, so no case can hold an argument
  // with a space in it. A word that is exactly '' becomes an empty argument: "--scale ''" gives
  // "ormen", "--scale" and "".
  for (std::string word; in >> word;) words.push_back(word == "''" ? "" : word);
  return words;
}

// What a command line asks for, as one comparable line.
std::string Asked(const CommandLine& line) {
  // Only Play goes on to the settings below; the other actions return at once, so their cases
  // check no setting.
  switch (line.action) {
    case CommandAction::Help:
      return "help";
    case CommandAction::Version:
      return "version";
    case CommandAction::Wrong:
      return "wrong: " + line.error;
    case CommandAction::Play:
      break;
  }
  std::string asked = "play";
  // An unset fullscreen adds nothing, which keeps "not said" apart from an explicit false, written
  // " window".
  if (line.fullscreen) asked += *line.fullscreen ? " fullscreen" : " window";
  std::ostringstream scale;
  // Default stream formatting drops trailing zeros, so "--scale 8.0" is expected as "scale 8"
  // while 2.5 stays "2.5". The scale is written even when none was named, as 0.
  scale << line.scale;
  asked += " scale " + scale.str();
  if (!line.play_dir.play_dir.empty()) asked += " in " + line.play_dir.play_dir;
  if (!line.play_dir.data_dir.empty()) asked += " from " + line.play_dir.data_dir;
  if (line.play_dir.copy_assets) asked += " copying";
  if (line.sound) asked += *line.sound ? " sound" : " silent";
  if (line.language) asked += " in language " + std::string(LanguageCode(*line.language));
  return asked;
}

struct Case {
  const char* line;
  // The whole text Asked gives, in its fixed order and not the order typed: "--no-sound --sound
  // -f" is "play fullscreen scale 0 sound". A setting that was not asked for but got set would
  // show up here as extra words.
  const char* asked;
};

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, AsksFor) {
  EXPECT_EQ(Asked(ParseCommandLine(Words(GetParam().line))), GetParam().asked);
}

// The scale cases stand on both sides of the range: 1 and 8 pass, 0.5 and 8.5 do not, and a point
// needs digits before and after it. "-1" after --scale is taken as its value, not as an option.
// Tests are numbered by position, so a case put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        Case{"", "play scale 0"}, Case{"--help", "help"}, Case{"-h", "help"},
        Case{"--he", "help"},  // a long option may be shortened
        Case{"--version", "version"}, Case{"--version --help", "help"},
        Case{"--help --version", "help"}, Case{"--fullscreen", "play fullscreen scale 0"},
        Case{"-f", "play fullscreen scale 0"}, Case{"--fullscreen --window", "play window scale 0"},
        Case{"-w -f", "play fullscreen scale 0"}, Case{"--scale 3", "play scale 3"},
        Case{"--scale=8", "play scale 8"}, Case{"-s1", "play scale 1"},
        Case{"-fs 2", "play fullscreen scale 2"},
        Case{"--play-dir /tmp/x", "play scale 0 in /tmp/x"},
        Case{"--play-dir=rel --copy-assets", "play scale 0 in rel copying"},
        Case{"--data-dir /usr/share/games/ormen", "play scale 0 from /usr/share/games/ormen"},
        Case{"--sound", "play scale 0 sound"}, Case{"--no-sound", "play scale 0 silent"},
        Case{"--sound --no-sound", "play scale 0 silent"},
        Case{"--no-sound --sound -f", "play fullscreen scale 0 sound"},
        Case{"--sound=yes", "wrong: option '--sound' doesn't allow an argument"},
        Case{"--language en", "play scale 0 in language en"},
        Case{"--language=sv -f", "play fullscreen scale 0 in language sv"},
        Case{"--language sv --language en", "play scale 0 in language en"},
        Case{"--language de", "wrong: invalid language 'de' (en or sv)"},
        Case{"--language EN", "wrong: invalid language 'EN' (en or sv)"},
        Case{"--language ''", "wrong: invalid language '' (en or sv)"},
        Case{"--language", "wrong: option '--language' requires an argument"},
        Case{"--scale 0", "wrong: invalid window scale '0' (a number from 1 to 8, such as 1.5)"},
        Case{"--scale 9", "wrong: invalid window scale '9' (a number from 1 to 8, such as 1.5)"},
        Case{"--scale 10", "wrong: invalid window scale '10' (a number from 1 to 8, such as 1.5)"},
        Case{"--scale -1", "wrong: invalid window scale '-1' (a number from 1 to 8, such as 1.5)"},
        Case{"--scale 2.5", "play scale 2.5"}, Case{"--scale=1.25", "play scale 1.25"},
        Case{"--scale 8.0", "play scale 8"},
        Case{"-s 1.", "wrong: invalid window scale '1.' (a number from 1 to 8, such as 1.5)"},
        Case{"--scale 8.5",
             "wrong: invalid window scale '8.5' (a number from 1 to 8, such as 1.5)"},
        Case{"--scale 0.5",
             "wrong: invalid window scale '0.5' (a number from 1 to 8, such as 1.5)"},
        Case{"--scale .5", "wrong: invalid window scale '.5' (a number from 1 to 8, such as 1.5)"},
        Case{"--scale 1.5.2",
             "wrong: invalid window scale '1.5.2' (a number from 1 to 8, such as 1.5)"},
        Case{"--scale 2e0",
             "wrong: invalid window scale '2e0' (a number from 1 to 8, such as 1.5)"},
        Case{"--scale 1,5",
             "wrong: invalid window scale '1,5' (a number from 1 to 8, such as 1.5)"},
        Case{"--scale ''", "wrong: invalid window scale '' (a number from 1 to 8, such as 1.5)"},
        Case{"--scale", "wrong: option '--scale' requires an argument"},
        Case{"-s", "wrong: option '-s' requires an argument"},
        Case{"--play-dir", "wrong: option '--play-dir' requires an argument"},
        Case{"--play-dir ''", "wrong: option '--play-dir' needs a directory, not ''"},
        Case{"--data-dir=", "wrong: option '--data-dir' needs a directory, not ''"},
        Case{"--bogus", "wrong: unrecognized option '--bogus'"},
        Case{"--bogus=1", "wrong: unrecognized option '--bogus'"},
        Case{"--help=yes", "wrong: option '--help' doesn't allow an argument"},
        Case{"--full=1", "wrong: option '--fullscreen' doesn't allow an argument"},
        Case{"-x", "wrong: invalid option -- 'x'"},
        Case{"--fullscreen -fx", "wrong: invalid option -- 'x'"},
        Case{"game", "wrong: unexpected argument 'game'"},
        Case{"--fullscreen game", "wrong: unexpected argument 'game'"},
        Case{"--w", "play window scale 0"}));  // short for --window

// The order matters: a refused line comes first, then one that sets fullscreen, then an empty one,
// so an error or a setting carried over from an earlier parse would show in the next result.
TEST(CommandLineTest, ParsesAgainAfterAnEarlierParse) {
  EXPECT_EQ(Asked(ParseCommandLine(Words("--bogus"))), "wrong: unrecognized option '--bogus'");
  EXPECT_EQ(Asked(ParseCommandLine(Words("-f"))), "play fullscreen scale 0");
  EXPECT_EQ(Asked(ParseCommandLine(Words(""))), "play scale 0");
}

TEST(VersionTextTest, NamesTheProgramAndTheVersionFirst) {
  const std::string text = VersionText("ormen");
  // Only the first line is compared, so the rest of the text may change freely; the version number
  // here has to follow the program's.
  EXPECT_EQ(text.substr(0, text.find('\n')), "ormen 2.01");
}

}  // namespace
}  // namespace ormen
