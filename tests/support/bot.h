// A player for the program's runs: once a frame it reads the screen, finds the
// snake's head and the food, and steers with the arrow keys. It can also press
// the keys that start a game, continue after a stage clear, answer the
// game-over dialogue and choose Spela in the main menu, so that whole runs of
// the program play themselves. On a HeadlessDisplay it runs as a frame hook
// and queues its keys; on any other Display its host calls it each frame and
// delivers its keys (the window measurement sends them as keyboard events).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/headless/headless_display.h"
#include "platform/machine/display.h"

namespace ormen::testing {

struct BotOptions {
  bool steer = true;              // arrow keys while a game is played
  bool start_games = false;       // a key at the stage banner that starts a game
  bool continue_stages = false;   // the keys after a stage clear (banner, then walls)
  bool answer_dialogues = false;  // "Game Over", the name entry, "j" to play again
  bool play_from_menu = false;    // "s" in the main menu
  std::string name = "Bot";       // typed at the name entry

  // Everything on: the bot plays game after game through the whole program.
  static BotOptions Everything();
};

struct BotCell {
  int column = 0;
  int row = 0;
  friend bool operator==(const BotCell&, const BotCell&) = default;
};

struct BotStats {
  long ticks = 0;          // ticks in which the bot found the head and chose a move
  long turns = 0;          // arrow keys queued
  long blind_ticks = 0;    // ticks without any food in sight
  long trapped_ticks = 0;  // ticks without a free cell ahead
  long screen_keys = 0;    // keys for banners, walls, dialogues and menus
  BotCell head;            // the head as last found
  BotCell food;            // the food as last found (0, 0: none)
};

// The keyboard the bot types on: how it presses a key (a KeyText, "\0H"
// style for the extended keys, "\r" for Enter, " " and single letters for
// the others), and whether a key it pressed still waits to be read.
struct BotKeyboard {
  std::function<void(const std::string& key_text)> press;
  std::function<bool()> key_waiting;
};

class PlayerBot {
 public:
  // Installs the frame hook and queues the keys on `display`; the hook does
  // nothing once the bot is gone.
  explicit PlayerBot(HeadlessDisplay& display, BotOptions options = {});
  // Reads `display` and types on `keyboard`; the host calls OnFrame once a
  // frame, after the frame has been shown.
  PlayerBot(const Display& display, BotKeyboard keyboard, BotOptions options = {});
  ~PlayerBot();
  PlayerBot(const PlayerBot&) = delete;
  PlayerBot& operator=(const PlayerBot&) = delete;

  // One frame's look at the screen and the keys it calls for. A bot on a
  // HeadlessDisplay runs it from its hook; the host must not call it too.
  void OnFrame();

  const BotStats& stats() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace ormen::testing
