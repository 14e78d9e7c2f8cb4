// Helpers for the tests of the menus and records: a Game on a headless display
// in a fresh directory, a typist that types keys one by one as the game takes
// them, and readers of the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/game.h"
#include "platform/headless/headless_display.h"
#include "platform/machine/program_end.h"
#include "records/highscore_file.h"
#include "tests/support/pixels.h"
#include "tests/support/play_dir.h"

namespace ormen::testing {

// Safety net: a run that waits for a key that never comes stops here.
inline constexpr long kRecordsFrameLimit = 20000;

inline HeadlessOptions RecordsOptions(double start_time_of_day = 43200.0) {
  HeadlessOptions options;
  options.start_time_of_day = start_time_of_day;
  options.frame_limit = kRecordsFrameLimit;
  return options;
}

// The game as the menus and records find it: 640x480x16, text colour 5,
// Difficulty 2, an empty working directory, a target palette that is not
// black (so that a fade shows) with the screen faded out. A test of one
// scene uses RecordsTest; a table of cases makes one scene a row.
class RecordsScene {
 public:
  explicit RecordsScene(HeadlessOptions options = RecordsOptions())
      : display(options), game(display) {
    display.SetVideoMode(VideoMode::Mode640x480x16);
    display.SetColour(5);
    game.difficulty = 2;
    for (PaletteEntry& entry : game.palette) entry = {40, 30, 20};
  }

  // True when colours 1 to 14 are all black.
  bool FadedOut() const {
    for (int colour = 1; colour <= 14; ++colour) {
      if (display.ReadColourRegister(colour) != Rgb{}) return false;
    }
    return true;
  }

  ProgramResult Run(const std::function<void()>& body) { return RunToEnd(display, body); }

  // Every slot the default entry, as a fresh table loads.
  void DefaultTable() {
    for (HighscoreRecord& record : game.highscores) {
      record.name = Cp437("Brunhov");
      record.name.resize(kNameLength, ' ');
      record.score = 0;
    }
  }
  // Slots 1 to scores.size() with the names N1, N2 ... and the given scores.
  void TableWithScores(const std::vector<std::int16_t>& scores) {
    DefaultTable();
    for (std::size_t i = 0; i < scores.size(); ++i) {
      HighscoreRecord& record = game.highscores[i + 1];
      record.name = "N" + std::to_string(i + 1);
      record.name.resize(kNameLength, ' ');
      record.score = scores[i];
    }
  }

  // The table as a running game shows it, read from its file: the file
  // holds it too, and a new highscore goes into the file's table.
  void ShownTable(const std::vector<std::int16_t>& scores = {}) {
    TableWithScores(scores);
    SaveHighscores(game);
  }

  std::string Screen(int row, int column, int length) const {
    return display.ScreenText(row, column, length);
  }

  PlayDir dir{false};
  HeadlessDisplay display;
  Game game;
};

class RecordsTest : public ::testing::Test, public RecordsScene {
 protected:
  explicit RecordsTest(HeadlessOptions options = RecordsOptions()) : RecordsScene(options) {}
  using RecordsScene::Run;  // not the gtest fixture's own Run()
};

// A name as it stands in the table: code page 437, blank-padded to 16.
inline Text TableName(const std::string& utf8) {
  Text name = Cp437(utf8);
  name.resize(kNameLength, ' ');
  return name;
}

// The non-zero colours of the pixels of text cell (row, column).
inline std::set<int> CellColours(const Display& display, int row, int column) {
  std::set<int> colours;
  for (int y = 16 * (row - 1); y < 16 * row; ++y) {
    for (int x = 8 * (column - 1); x < 8 * column; ++x) {
      const int colour = At(display, x, y);
      if (colour > 0) colours.insert(colour);
    }
  }
  return colours;
}

// Types keys one at a time, each once the game has taken the one before and
// a frame has passed without a key waiting; a check runs at such a moment
// too, so it sees the screen after the previous key has been handled.
// Nothing starts before `ready` holds (by default at once).
class Typist {
 public:
  explicit Typist(HeadlessDisplay& display, std::function<bool()> ready = {})
      : state_(std::make_shared<State>()) {
    state_->ready = std::move(ready);
    display.OnFrame([state = state_](HeadlessDisplay& d) { state->OnFrame(d); });
  }

  Typist& Key(const std::string& key_text) {
    state_->steps.push_back({key_text, {}});
    return *this;
  }
  Typist& Keys(const std::vector<std::string>& key_texts) {
    for (const std::string& key : key_texts) Key(key);
    return *this;
  }
  Typist& Check(std::function<void()> check) {
    state_->steps.push_back({{}, std::move(check)});
    return *this;
  }
  bool Done() const { return state_->next == state_->steps.size(); }

 private:
  struct Step {
    std::string key;
    std::function<void()> check;  // set for a check, empty for a key
  };
  struct State {
    std::function<bool()> ready;
    std::vector<Step> steps;
    std::size_t next = 0;
    bool started = false;
    int idle_frames = 0;

    void OnFrame(HeadlessDisplay& display) {
      if (!started) {
        started = !ready || ready();
        if (!started) return;
      }
      idle_frames = display.KeyWaiting() ? 0 : idle_frames + 1;
      if (idle_frames < 2) return;
      while (next < steps.size() && steps[next].check) steps[next++].check();
      if (next < steps.size()) {
        display.QueueKey(steps[next++].key);
        idle_frames = 0;
      }
    }
  };
  std::shared_ptr<State> state_;
};

// Extended keys as the keyboard gives them.
inline std::string Extended(char scan_code) { return std::string(1, '\0') + scan_code; }
inline const std::string kUpKey = Extended('H');
inline const std::string kDownKey = Extended('P');
inline const std::string kLeftKey = Extended('K');
inline const std::string kRightKey = Extended('M');
inline const std::string kF1Key = Extended(';');
inline const std::string kAltF4Key = Extended(107);
inline const std::string kEnterKey = "\r";
inline const std::string kEscKey = "\x1b";
inline const std::string kTabKey = "\t";
inline const std::string kBackspaceKey = "\b";

}  // namespace ormen::testing
