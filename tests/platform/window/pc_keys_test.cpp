// The PC's keys for every backend: the key text of each key under Alt and
// Num Lock, typed characters as code page 437, the browser's keydowns
// (KeyboardEvent.code and .key) as key texts, and the window's own keys: the
// help of F1, Alt+Enter, F2.
#include "platform/window/pc_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/key_texts.h"
#include "platform/window/window_keys.h"

namespace ormen {

const char* NameOf(PcKey key) {
  switch (key) {
    case PcKey::None:
      return "None";
    case PcKey::Modifier:
      return "Modifier";
    case PcKey::Enter:
      return "Enter";
    case PcKey::KeypadEnter:
      return "KeypadEnter";
    case PcKey::Escape:
      return "Escape";
    case PcKey::Backspace:
      return "Backspace";
    case PcKey::Tab:
      return "Tab";
    case PcKey::Up:
      return "Up";
    case PcKey::Left:
      return "Left";
    case PcKey::Right:
      return "Right";
    case PcKey::Down:
      return "Down";
    case PcKey::F1:
      return "F1";
    case PcKey::F2:
      return "F2";
    case PcKey::F3:
      return "F3";
    case PcKey::F4:
      return "F4";
    case PcKey::F5:
      return "F5";
    case PcKey::F6:
      return "F6";
    case PcKey::F7:
      return "F7";
    case PcKey::F8:
      return "F8";
    case PcKey::F9:
      return "F9";
    case PcKey::F10:
      return "F10";
    case PcKey::Keypad8:
      return "Keypad8";
    case PcKey::Keypad4:
      return "Keypad4";
    case PcKey::Keypad6:
      return "Keypad6";
    case PcKey::Keypad2:
      return "Keypad2";
  }
  return "?";
}
void PrintTo(PcKey key, std::ostream* os) { *os << NameOf(key); }

void PrintTo(WindowKeyAction action, std::ostream* os) {
  switch (action) {
    case WindowKeyAction::Nothing:
      *os << "Nothing";
      return;
    case WindowKeyAction::OpenHelp:
      *os << "OpenHelp";
      return;
    case WindowKeyAction::CloseHelp:
      *os << "CloseHelp";
      return;
    case WindowKeyAction::ToggleFullscreen:
      *os << "ToggleFullscreen";
      return;
    case WindowKeyAction::ToggleSound:
      *os << "ToggleSound";
      return;
    case WindowKeyAction::ToGame:
      *os << "ToGame";
      return;
  }
  *os << "?";
}

namespace {

constexpr PcModifiers kNoModifiers{};
constexpr PcModifiers kAlt{.alt = true};
constexpr PcModifiers kNumLock{.num_lock = true};
constexpr PcModifiers kAltNumLock{.alt = true, .num_lock = true};
constexpr PcModifiers kCtrl{.ctrl = true};
constexpr PcModifiers kMeta{.meta = true};
constexpr PcModifiers kCtrlAlt{.alt = true, .ctrl = true};
constexpr PcModifiers kCtrlAltMeta{.alt = true, .ctrl = true, .meta = true};

// Every PcKey, from the first to the last.
std::vector<PcKey> AllKeys() {
  std::vector<PcKey> keys;
  for (int k = static_cast<int>(PcKey::None); k <= static_cast<int>(PcKey::Keypad2); ++k)
    keys.push_back(static_cast<PcKey>(k));
  return keys;
}

// --- The table: a key and its modifiers as a key text

TEST(PcKeys, EveryKeyUnderAltAndNumLock) {
  struct Case {
    PcKey key;
    Text plain;     // with no modifiers, and with Ctrl or the logo key alone
    Text alt;       // with Alt
    Text num_lock;  // with Num Lock on (and with Alt too, but for Alt's own changes)
  };
  const Text up = ExtendedKey('H'), left = ExtendedKey('K'), right = ExtendedKey('M'),
             down = ExtendedKey('P');
  const std::vector<Case> cases = {
      {PcKey::None, "", "", ""},
      {PcKey::Modifier, "", "", ""},
      // Alt+Enter is the window's: the game gets nothing of it.
      {PcKey::Enter, "\r", "", "\r"},
      {PcKey::KeypadEnter, "\r", "", "\r"},
      {PcKey::Escape, "\x1b", "\x1b", "\x1b"},
      {PcKey::Backspace, "\b", "\b", "\b"},
      {PcKey::Tab, "\t", "\t", "\t"},
      {PcKey::Up, up, up, up},
      {PcKey::Left, left, left, left},
      {PcKey::Right, right, right, right},
      {PcKey::Down, down, down, down},
      // F1 to F10 are scan codes 59 to 68, with Alt 104 to 113.
      {PcKey::F1, ExtendedKey(59), ExtendedKey(104), ExtendedKey(59)},
      {PcKey::F2, ExtendedKey(60), ExtendedKey(105), ExtendedKey(60)},
      {PcKey::F3, ExtendedKey(61), ExtendedKey(106), ExtendedKey(61)},
      {PcKey::F4, ExtendedKey(62), ExtendedKey(107), ExtendedKey(62)},
      {PcKey::F5, ExtendedKey(63), ExtendedKey(108), ExtendedKey(63)},
      {PcKey::F6, ExtendedKey(64), ExtendedKey(109), ExtendedKey(64)},
      {PcKey::F7, ExtendedKey(65), ExtendedKey(110), ExtendedKey(65)},
      {PcKey::F8, ExtendedKey(66), ExtendedKey(111), ExtendedKey(66)},
      {PcKey::F9, ExtendedKey(67), ExtendedKey(112), ExtendedKey(67)},
      {PcKey::F10, ExtendedKey(68), ExtendedKey(113), ExtendedKey(68)},
      // The keypad's arrows with Num Lock off; with it on, their digits come
      // as typed characters.
      {PcKey::Keypad8, up, up, ""},
      {PcKey::Keypad4, left, left, ""},
      {PcKey::Keypad6, right, right, ""},
      {PcKey::Keypad2, down, down, ""},
  };
  std::vector<PcKey> covered;
  for (const Case& c : cases) {
    SCOPED_TRACE(NameOf(c.key));
    covered.push_back(c.key);
    EXPECT_EQ(KeyTextOfPcKey(c.key, kNoModifiers), c.plain);
    EXPECT_EQ(KeyTextOfPcKey(c.key, kCtrl), c.plain) << "Ctrl";
    EXPECT_EQ(KeyTextOfPcKey(c.key, kMeta), c.plain) << "the logo key";
    EXPECT_EQ(KeyTextOfPcKey(c.key, kAlt), c.alt) << "Alt";
    EXPECT_EQ(KeyTextOfPcKey(c.key, kNumLock), c.num_lock) << "Num Lock";
    // Both: Alt's change where it has one, else Num Lock's.
    const Text both = c.alt != c.plain ? c.alt : c.num_lock;
    EXPECT_EQ(KeyTextOfPcKey(c.key, kAltNumLock), both) << "Alt and Num Lock";
  }
  EXPECT_EQ(covered, AllKeys()) << "one row for every key, in order";
}

TEST(PcKeys, TheWindowsOwnKeys) {
  for (const PcKey key : AllKeys()) {
    SCOPED_TRACE(NameOf(key));
    const bool enter = key == PcKey::Enter || key == PcKey::KeypadEnter;
    EXPECT_EQ(IsFullscreenToggle(key, kAlt), enter);
    EXPECT_EQ(IsFullscreenToggle(key, kAltNumLock), enter);
    EXPECT_EQ(IsFullscreenToggle(key, kCtrlAlt), enter);
    EXPECT_FALSE(IsFullscreenToggle(key, kNoModifiers));
    EXPECT_FALSE(IsFullscreenToggle(key, kCtrl));
    EXPECT_FALSE(IsFullscreenToggle(key, kNumLock));
    EXPECT_EQ(IsSoundToggle(key), key == PcKey::F2);
    EXPECT_EQ(IsHelpKey(key), key == PcKey::F1);
  }
}

// --- Typed characters

TEST(PcKeys, TypedCharactersAsCodePage437) {
  struct Case {
    const char* name;
    std::string_view utf8;
    std::vector<Text> keys;
  };
  using namespace std::string_view_literals;
  const std::vector<Case> cases = {
      {"nothing", "", {}},
      {"letters and a digit", "aZ8", {"a", "Z", "8"}},
      {"the blank", " ", {" "}},
      {"å ä ö", "\xc3\xa5\xc3\xa4\xc3\xb6", {"\x86", "\x84", "\x94"}},
      {"Å Ä Ö", "\xc3\x85\xc3\x84\xc3\x96", {"\x8f", "\x8e", "\x99"}},
      {"é ü ß", "\xc3\xa9\xc3\xbc\xc3\x9f", {"\x82", "\x81", "\xe1"}},
      {"€ has no code", "\xe2\x82\xac", {}},
      {"an emoji has none", "\xf0\x9f\x98\x80", {}},
      {"dropped between others",
       "a\xe2\x82\xac"
       "b",
       {"a", "b"}},
      {"NUL dropped", "a\0b"sv, {"a", "b"}},
      {"malformed UTF-8 dropped", "a\xc3", {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeyTextsOfCharacters(c.utf8), c.keys);
  }
}

// --- The browser's keys

TEST(PcKeys, WebCodesNameTheTablesKeys) {
  struct Case {
    std::string_view code;
    PcKey key;
  };
  const std::vector<Case> cases = {
      // The keys' texts by code are in the keydown table below; here the
      // modifiers, which give none and never answer a wait for a key.
      {"ShiftLeft", PcKey::Modifier},
      {"AltRight", PcKey::Modifier},
      {"MetaLeft", PcKey::Modifier},
      {"OSRight", PcKey::Modifier},
      // Keys whose characters come through KeyboardEvent.key, and the rest.
      {"KeyA", PcKey::None},
      {"Digit8", PcKey::None},
      {"Space", PcKey::None},
      {"Numpad7", PcKey::None},
      {"Numpad5", PcKey::None},
      {"F11", PcKey::None},
      {"CapsLock", PcKey::None},
      {"arrowup", PcKey::None},
      {"ArrowUp ", PcKey::None},
      {"", PcKey::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code));
    EXPECT_EQ(PcKeyOfWebCode(c.code), c.key);
  }
}

TEST(PcKeys, WebKeyDownsGiveTheWindowsKeyTexts) {
  struct Case {
    std::string_view code;
    std::string_view key;
    PcModifiers modifiers;
    Text text;
  };
  const std::vector<Case> cases = {
      // The arrows, Enter, Esc, Backspace, Tab: Ctrl and Shift change none.
      {"ArrowUp", "ArrowUp", kNoModifiers, ExtendedKey('H')},
      {"ArrowLeft", "ArrowLeft", kNoModifiers, ExtendedKey('K')},
      {"ArrowRight", "ArrowRight", kNoModifiers, ExtendedKey('M')},
      {"ArrowDown", "ArrowDown", kNoModifiers, ExtendedKey('P')},
      {"ArrowUp", "ArrowUp", kCtrl, ExtendedKey('H')},
      {"Enter", "Enter", kNoModifiers, "\r"},
      {"NumpadEnter", "Enter", kNoModifiers, "\r"},
      {"Enter", "Enter", kCtrl, "\r"},
      {"Enter", "Enter", kAlt, ""},
      {"NumpadEnter", "Enter", kAlt, ""},
      {"Escape", "Escape", kNoModifiers, "\x1b"},
      {"Backspace", "Backspace", kNoModifiers, "\b"},
      {"Tab", "Tab", kNoModifiers, "\t"},
      // F1 to F10 and Alt's own: Alt+F4 ends a game.
      {"F1", "F1", kNoModifiers, ExtendedKey(59)},
      {"F2", "F2", kNoModifiers, ExtendedKey(60)},
      {"F3", "F3", kNoModifiers, ExtendedKey(61)},
      {"F4", "F4", kNoModifiers, ExtendedKey(62)},
      {"F5", "F5", kNoModifiers, ExtendedKey(63)},
      {"F6", "F6", kNoModifiers, ExtendedKey(64)},
      {"F7", "F7", kNoModifiers, ExtendedKey(65)},
      {"F8", "F8", kNoModifiers, ExtendedKey(66)},
      {"F9", "F9", kNoModifiers, ExtendedKey(67)},
      {"F10", "F10", kNoModifiers, ExtendedKey(68)},
      {"F1", "F1", kAlt, ExtendedKey(104)},
      {"F4", "F4", kAlt, ExtendedKey(107)},
      {"F10", "F10", kAlt, ExtendedKey(113)},
      {"F11", "F11", kNoModifiers, ""},
      // The keypad, Num Lock off: the arrows, and nothing of the others.
      {"Numpad8", "ArrowUp", kNoModifiers, ExtendedKey('H')},
      {"Numpad4", "ArrowLeft", kNoModifiers, ExtendedKey('K')},
      {"Numpad6", "ArrowRight", kNoModifiers, ExtendedKey('M')},
      {"Numpad2", "ArrowDown", kNoModifiers, ExtendedKey('P')},
      {"Numpad7", "Home", kNoModifiers, ""},
      {"Numpad0", "Insert", kNoModifiers, ""},
      {"NumpadDecimal", "Delete", kNoModifiers, ""},
      {"Numpad5", "Clear", kNoModifiers, ""},
      // Num Lock on: the digits.
      {"Numpad8", "8", kNumLock, "8"},
      {"Numpad4", "4", kNumLock, "4"},
      {"Numpad2", "2", kNumLock, "2"},
      {"Numpad7", "7", kNumLock, "7"},
      {"Numpad0", "0", kNumLock, "0"},
      {"NumpadDecimal", ",", kNumLock, ","},
      // Shift with Num Lock on gives the arrow's name: nothing, as the window.
      {"Numpad8", "ArrowUp", kNumLock, ""},
      // A digit where the browser could not tell Num Lock on: still the digit.
      {"Numpad8", "8", kNoModifiers, "8"},
      // Letters, digits, the blank, and the Swedish letters, Shift or not.
      {"KeyA", "a", kNoModifiers, "a"},
      {"KeyA", "A", kNoModifiers, "A"},
      {"KeyZ", "z", kNoModifiers, "z"},
      {"Digit1", "1", kNoModifiers, "1"},
      {"Digit0", "0", kNumLock, "0"},
      {"Space", " ", kNoModifiers, " "},
      {"BracketLeft", "\xc3\xa5", kNoModifiers, "\x86"},  // å
      {"Quote", "\xc3\xa4", kNoModifiers, "\x84"},        // ä
      {"Semicolon", "\xc3\xb6", kNoModifiers, "\x94"},    // ö
      {"BracketLeft", "\xc3\x85", kNoModifiers, "\x8f"},  // Å
      {"Quote", "\xc3\x84", kNoModifiers, "\x8e"},        // Ä
      {"Semicolon", "\xc3\x96", kNoModifiers, "\x99"},    // Ö
      // Characters outside code page 437, and what is not one character.
      {"KeyE", "\xe2\x82\xac", kCtrlAlt, ""},          // €, AltGr+E
      {"KeyE", "\xe2\x82\xac", kNoModifiers, ""},      // €, as Linux reports AltGr
      {"KeyX", "\xf0\x9f\x98\x80", kNoModifiers, ""},  // an emoji
      {"KeyE", "e\xcc\x81", kNoModifiers, ""},         // e and a combining accent
      {"KeyE", "\xc3", kNoModifiers, ""},              // half a character
      {"KeyA", "", kNoModifiers, ""},
      // Named keys give nothing.
      {"ShiftLeft", "Shift", kNoModifiers, ""},
      {"ControlLeft", "Control", kCtrl, ""},
      {"AltRight", "AltGraph", kNoModifiers, ""},
      {"BracketRight", "Dead", kNoModifiers, ""},
      {"KeyQ", "Unidentified", kNoModifiers, ""},
      {"CapsLock", "CapsLock", kNoModifiers, ""},
      {"NumLock", "NumLock", kNumLock, ""},
      // Ctrl or the logo key makes a letter a shortcut.
      {"KeyA", "a", kCtrl, ""},
      {"Digit2", "2", kCtrl, ""},
      {"KeyA", "a", kMeta, ""},
      {"KeyA", "a", kCtrlAltMeta, ""},
      // Alt alone keeps the character (macOS's Option gives its own).
      {"KeyA", "a", kAlt, "a"},
      {"KeyA", "\xc3\xa5", kAlt, "\x86"},
      // AltGr: as AltGraph on Linux (no Ctrl, no Alt), as Ctrl+Alt on Windows.
      {"Digit2", "@", kNoModifiers, "@"},
      {"Digit2", "@", kCtrlAlt, "@"},
      {"Digit7", "{", kCtrlAlt, "{"},
      {"Minus", "\\", kCtrlAlt, "\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " \"" + std::string(c.key) + "\" alt " +
                 std::to_string(c.modifiers.alt) + " ctrl " + std::to_string(c.modifiers.ctrl) +
                 " meta " + std::to_string(c.modifiers.meta) + " num lock " +
                 std::to_string(c.modifiers.num_lock));
    EXPECT_EQ(KeyTextOfWebKeyDown(c.code, c.key, c.modifiers), c.text);
  }
}

// --- The window's own keys

TEST(WindowKeys, NewPressesAreNeitherRepeatsNorModifiers) {
  struct Case {
    KeyPress press;
    bool new_press;
  };
  const std::vector<Case> cases = {
      {{PcKey::None, {}, false}, true},         {{PcKey::Up, {}, false}, true},
      {{PcKey::F1, kAlt, false}, true},         {{PcKey::Modifier, {}, false}, false},
      {{PcKey::Modifier, kCtrl, false}, false}, {{PcKey::None, {}, true}, false},
      {{PcKey::Up, {}, true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NameOf(c.press.key)) + (c.press.repeat ? " (repeat)" : ""));
    EXPECT_EQ(IsNewPress(c.press), c.new_press);
  }
}

// One thing the window is told, and what it answers: a key press, text
// input, or a gamepad's key.
struct Step {
  enum Kind { KeyDown, TypedText, PadButton } kind;
  KeyPress press;
  WindowKeyAction action = WindowKeyAction::Nothing;  // for a key press
  bool passes = false;                                // for text input and a pad's key
  bool help_after = false;
  bool window_open = true;
};

Step Press(PcKey key, WindowKeyAction action, bool help_after = false, PcModifiers modifiers = {}) {
  return {Step::KeyDown, {key, modifiers, false}, action, false, help_after};
}
Step Held(PcKey key, WindowKeyAction action, bool help_after = false, PcModifiers modifiers = {}) {
  return {Step::KeyDown, {key, modifiers, true}, action, false, help_after};
}
Step TextInput(bool passes, bool help_after = false) {
  return {Step::TypedText, {}, WindowKeyAction::Nothing, passes, help_after};
}
Step PadKey(bool repeat, bool passes, bool help_after = false) {
  return {Step::PadButton, {PcKey::None, {}, repeat}, WindowKeyAction::Nothing, passes, help_after};
}
Step NoWindow(Step step) {
  step.window_open = false;
  return step;
}

TEST(WindowKeys, HelpFullscreenSoundAndTheGamesKeys) {
  using A = WindowKeyAction;
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"F1 opens the help; the next key closes it, and its text goes no further",
       {Press(PcKey::F1, A::OpenHelp, true), TextInput(false, true),
        Press(PcKey::None, A::CloseHelp), TextInput(false), TextInput(true),
        Press(PcKey::None, A::ToGame), TextInput(true)}},
      {"held F1, modifiers and text leave the help open",
       {Press(PcKey::F1, A::OpenHelp, true), Held(PcKey::F1, A::Nothing, true),
        Press(PcKey::Modifier, A::Nothing, true, kAlt), TextInput(false, true),
        Held(PcKey::Up, A::Nothing, true), Press(PcKey::Escape, A::CloseHelp),
        Press(PcKey::Up, A::ToGame)}},
      {"F1 again closes the help, Alt+F1 opens it, F2 and Alt+Enter only close it",
       {Press(PcKey::F1, A::OpenHelp, true), Press(PcKey::F1, A::CloseHelp),
        Press(PcKey::F1, A::OpenHelp, true, kAlt), Press(PcKey::F2, A::CloseHelp),
        Press(PcKey::F1, A::OpenHelp, true), Press(PcKey::Enter, A::CloseHelp, false, kAlt)}},
      {"only the text of the closing key is swallowed: the next key press ends that",
       {Press(PcKey::F1, A::OpenHelp, true), Press(PcKey::Escape, A::CloseHelp),
        Press(PcKey::None, A::ToGame), TextInput(true)}},
      {"a held F1 opens nothing", {Held(PcKey::F1, A::Nothing), Press(PcKey::Up, A::ToGame)}},
      {"Alt+Enter, either Enter, once however long held",
       {Press(PcKey::Enter, A::ToggleFullscreen, false, kAlt),
        Held(PcKey::Enter, A::Nothing, false, kAlt),
        Press(PcKey::KeypadEnter, A::ToggleFullscreen, false, kAltNumLock),
        Press(PcKey::Enter, A::ToGame), Press(PcKey::KeypadEnter, A::ToGame, false, kCtrl)}},
      {"F2 with any modifiers, once however long held",
       {Press(PcKey::F2, A::ToggleSound), Held(PcKey::F2, A::Nothing),
        Press(PcKey::F2, A::ToggleSound, false, kAlt),
        Press(PcKey::F2, A::ToggleSound, false, kCtrl)}},
      {"before the window opens: no help, no fullscreen, but sound",
       {NoWindow(Press(PcKey::F1, A::Nothing)),
        NoWindow(Press(PcKey::Enter, A::Nothing, false, kAlt)),
        NoWindow(Press(PcKey::F2, A::ToggleSound)), NoWindow(Press(PcKey::Up, A::ToGame)),
        NoWindow(TextInput(true))}},
      {"the game's keys, held ones repeating; a modifier alone is nothing",
       {Press(PcKey::Up, A::ToGame), Held(PcKey::Up, A::ToGame), Held(PcKey::None, A::ToGame),
        Press(PcKey::F4, A::ToGame, false, kAlt), Press(PcKey::F3, A::ToGame),
        Press(PcKey::F10, A::ToGame), Press(PcKey::Keypad8, A::ToGame),
        Press(PcKey::Modifier, A::Nothing, false, kCtrl)}},
      {"a gamepad's push closes the help, its repeat does not; neither goes further",
       {PadKey(false, true), Press(PcKey::F1, A::OpenHelp, true), PadKey(true, false, true),
        PadKey(false, false), PadKey(false, true), PadKey(true, true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowKeys keys;
    EXPECT_FALSE(keys.HelpShown());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i + 1));
      switch (step.kind) {
        case Step::KeyDown:
          EXPECT_EQ(keys.OnKeyPress(step.press, step.window_open), step.action);
          break;
        case Step::TypedText:
          EXPECT_EQ(keys.OnTextInput(), step.passes);
          break;
        case Step::PadButton:
          EXPECT_EQ(keys.OnPadKey(step.press.repeat), step.passes);
          break;
      }
      EXPECT_EQ(keys.HelpShown(), step.help_after);
    }
  }
}

}  // namespace
}  // namespace ormen
