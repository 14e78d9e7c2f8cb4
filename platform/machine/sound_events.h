// The moments the game marks with a sound. The game announces them through
// Display::AnnounceSound; a backend may play them (the window, with sound
// on) or collect them (the headless display, for --wav and tests). What a
// moment sounds like is the backend's: platform/window/sound_synth.h.
#pragma once

#include <cstdint>

namespace ormen {

enum class SoundEvent : std::uint8_t {
  FoodEaten,     // the snake ate a food that did not clear the stage
  StageCleared,  // the food that filled the stage's quota
  Crash,         // the head ran into the frame, a wall or the body
  GameOver,      // "Game Over" shown after a game
  MenuMove,      // a menu's cursor moved
  MenuChoose,    // a menu's entry chosen, the question answered, a name entered
  LetterTyped,   // the name entry took a key: a letter, Backspace, Esc, Tab
  KeyRefused,    // the name entry took nothing from a key
  Pause,         // play paused (Enter or a lost focus)
};

inline constexpr int kSoundEventCount = 9;

// "FoodEaten", ...: for tests and messages.
constexpr const char* SoundEventName(SoundEvent event) {
  constexpr const char* kNames[kSoundEventCount] = {"FoodEaten",   "StageCleared", "Crash",
                                                    "GameOver",    "MenuMove",     "MenuChoose",
                                                    "LetterTyped", "KeyRefused",   "Pause"};
  const auto index = static_cast<int>(event);
  return index < kSoundEventCount ? kNames[index] : "?";
}

}  // namespace ormen
