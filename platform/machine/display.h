// The one service object through which the game reaches the screen, the
// keyboard, the clock and the random numbers: an emulated VGA with its two
// modes (640x480x16 for play, 320x200x256 for the title), its colour
// registers, a text grid, a key queue and a frame clock.
//
// Display keeps all of that state and does all the drawing; what the game
// calls is its public part. It holds a backend (platform/machine/
// display_backend.h, which says the backends' contract) that only shows
// frames, collects keys and keeps time: the SDL window, the web page and the
// headless display for tests and ormen-headless.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/machine/display_backend.h"
#include "platform/machine/rgb.h"
#include "platform/machine/sound_events.h"
#include "platform/machine/text.h"

namespace ormen {

enum class VideoMode {
  TextScreen,       // the terminal the program was started from
  Mode640x480x16,   // VGA mode 12h
  Mode320x200x256,  // VGA mode 13h
};

// The frames a second of a mode, as the VGA's vertical retrace comes: 70 in
// the 320x200 mode, 60 in the others.
inline int FramesPerSecond(VideoMode mode) { return mode == VideoMode::Mode320x200x256 ? 70 : 60; }

// A clock that runs by frames alone (headless, a page's test) counts 1/420 s
// ticks, which both frame rates divide: 7 a frame at 60, 6 at 70.
inline constexpr int kFrameClockTicksPerSecond = 420;
inline int FrameClockTicks(VideoMode mode) {
  return kFrameClockTicksPerSecond / FramesPerSecond(mode);
}
// Such a clock's time of day: `ticks` after `start_of_day` seconds, within
// the day.
double FrameClockTimeOfDay(double start_of_day, long long ticks);

// Codes as the game passes them to PutImage.
enum class PutAction : std::int16_t { Copy = 3, Xor = 4 };

// An item of PrintUsing: a whole number or a text.
using UsingItem = std::variant<std::int16_t, Text>;

// TimeOfDay runs from 0 at midnight up to this.
inline constexpr int kSecondsPerDay = 86400;

// The text screen before the first mode switch: 80 columns by 25 rows.
inline constexpr int kTextScreenColumns = 80;
inline constexpr int kTextScreenRows = 25;

// The key queue holds this many keys; further keys are dropped.
inline constexpr int kKeyQueueCapacity = 16;

class Display;

// A way of the keys other than straight from the keyboard to the game: a
// recording sees each key as the game's queue takes it, a playback feeds
// the game keys of its own (FeedKey) and takes the player's for itself.
class KeyRoute {
 public:
  virtual ~KeyRoute() = default;
  // A key the player typed (keyboard or gamepad). False keeps it from the game.
  virtual bool PlayerKey(const Text& key) = 0;
  // The window lost the focus. False keeps it from the game.
  virtual bool PlayerFocusLost() { return true; }
  // The queue took `key`; the game can read it from frame `frame` on.
  virtual void KeyQueued(const Text& key, long frame) { (void)key, (void)frame; }
  // A focus loss reached the game; it sees it from frame `frame` on.
  virtual void FocusLossNoted(long frame) { (void)frame; }
  // A frame has ended and been counted (display.Frame() is its number).
  virtual void FrameEnded(Display& display) { (void)display; }
  // How many of the frames to come end without this route doing anything
  // (no key fed, no end): a checked playback knows its next key's frame. A
  // wait for a key may let that many pass in one step. 0: every frame's end
  // may act (a recording, a watched playback).
  virtual long QuietFrames(const Display& display) const { return (void)display, 0; }
};

class Display {
 public:
  // The display of `backend`, which must outlive it (a backend class makes
  // its Display with itself).
  explicit Display(DisplayBackend& backend);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // --- Video mode and screen
  void SetVideoMode(VideoMode mode);
  void ClearScreen();
  VideoMode CurrentMode() const { return mode_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // --- Drawing; colour -1 is the current colour. Clipped at the screen edge.
  void FillBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
               std::int16_t colour);
  void DrawBoxOutline(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t colour);
  void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                std::int16_t colour);
  void SetPixel(std::int16_t x, std::int16_t y, std::int16_t colour);
  void ResetPixel(std::int16_t x, std::int16_t y);
  std::int16_t GetPixel(std::int16_t x, std::int16_t y) const;  // -1 off screen
  void SetColour(std::int16_t colour);

  // --- Images in the planar ImageBlock layout, kept as 16-bit words (low byte
  // first). CaptureImage stops the program when `buffer` is too small.
  void CaptureImage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                    std::span<std::int16_t> buffer);
  void PutImage(std::int16_t x, std::int16_t y, std::span<const std::int16_t> block,
                PutAction action);

  // --- Colour registers (levels keep their low 6 bits)
  void WriteColourRegister(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  Rgb ReadColourRegister(int index) const;

  // --- Frames: returns at the next frame boundary, after the frame buffer has
  // been shown through the colour registers as they are now.
  void WaitVerticalRetrace();

  // --- Text in the current mode's grid (rows and columns from 1)
  void SetTextCursor(std::int16_t row, std::int16_t column);
  void PrintText(const Text& text, bool line_end = true);
  void PrintInteger(std::int16_t value, bool line_end = true);
  void PrintUsing(const Text& format, std::initializer_list<UsingItem> items, bool line_end = true);

  // --- Keyboard: one queue of KeyTexts
  Text PollKey();
  // Waits for a key and takes it (an extended key whole): the frames pass
  // as a loop of PollKey lets them, one by one, while the queue is empty.
  // Nothing is drawn meanwhile, so where the route's QuietFrames and the
  // backend's SkipFrames both allow it (a replay checked without a screen),
  // the frames up to the next one that brings something pass in one step,
  // with the same frame count, clock and keys as one by one.
  Text WaitForKey();
  char WaitKeyChar();
  // The keys waiting in the queue, oldest first.
  std::vector<Text> QueuedKeys() const;
  // A key from the program rather than the player (a playback's): into the
  // queue as the keyboard's keys go, past any route.
  void FeedKey(const Text& key_text);
  // Whether the window lost the focus since the last call; the play loop
  // pauses on it. FeedFocusLoss() stands for one (a playback's).
  bool TakeFocusLoss();
  void FeedFocusLoss();
  // The route the player's keys take (null: straight to the game's queue).
  // The route must outlive its use.
  void SetKeyRoute(KeyRoute* route) { route_ = route; }
  // Shows the frame again and waits a frame's time without counting it: the
  // game stands still while the window goes on (a paused playback).
  void HoldFrame();
  // Whether the window shows "Paus" over the picture (a paused playback):
  // drawn by the window over the frame, never into the frame buffer.
  void ShowPause(bool shown) { pause_shown_ = shown; }
  bool PauseShown() const { return pause_shown_; }
  // Whether the window shows that a save waits for another game's save in
  // the same play directory (platform/files/shared_saves.h), drawn as the
  // pause is; the save holds the frame meanwhile.
  void ShowSaveWait(bool shown) { save_wait_shown_ = shown; }
  bool SaveWaitShown() const { return save_wait_shown_; }

  // --- Sound: the game marks a moment (food eaten, a menu's cursor moved)
  // for the backend to play; returns at once and changes nothing the game
  // sees. The frame is the next one, which shows what the sound marks.
  void AnnounceSound(SoundEvent event) { backend_.SoundAnnounced(event, Frame() + 1); }
  // The name a new highscore's entry took, as Enter ends it: a backend may
  // tell it on (the page offers the game just played to the world table
  // under it). Returns at once and changes nothing the game sees.
  void AnnounceEnteredName(const Text& name) { backend_.NameEntered(ToUtf8(name)); }

  // --- Clock and random numbers
  float TimeOfDay();
  float Random();
  void SeedRandom(double seed);
  // The generator's whole state: set again, the same numbers follow.
  std::uint64_t RandomState() const { return random_state_; }
  void SetRandomState(std::uint64_t state) { random_state_ = state; }

  // --- Ending. Neither returns: both unwind to the program's entry.
  [[noreturn]] void EndProgram(int exit_status = 0);
  // A stop with a message ("Illegal function call", a file error): told on
  // standard error (with the file's name where there is one), shown in the
  // window until a key, and the run ends with a non-zero status.
  [[noreturn]] void FatalStop(const std::string& message, const std::string& file_name = {});
  // The last fatal stop's line as told on standard error, after "ormen: "
  // (UTF-8, with the file's name); "" before any.
  const std::string& FatalStopTold() const { return fatal_stop_told_; }

  // The action an orderly end runs (the window's close button, SIGINT,
  // SIGTERM, SIGHUP) before the program ends with status 0. A fatal stop in
  // it tells its message on standard error and ends at once, status 1.
  void SetOrderlyEndAction(std::function<void()> action);
  // Whether an orderly end has begun (its action runs or the run unwinds
  // from it): what must be done on every end checks it in a destructor.
  bool OrderlyEndUnderway() const { return ending_; }
  // Whether the settings the orderly end saves are to be saved at every
  // change instead (a Difficulty chosen, a name entered): where the run may
  // end with no orderly end at all, as a web page does.
  bool SettingsKeptAtEveryChange() const { return backend_.EndsWithoutNotice(); }

  // --- For backends, screenshots and tests
  std::span<const std::uint8_t> FrameBuffer() const;
  // The columns of each frame buffer row drawn on since the last
  // ForgetDrawn() (or the last mode switch, which counts as drawing all):
  // the only pixels that can differ from a frame shown then. A row not drawn
  // on has first > last.
  struct DrawnSpan {
    int first;
    int last;
  };
  std::span<const DrawnSpan> DrawnRows() const { return drawn_; }
  void ForgetDrawn();
  // The frame as 0xAARRGGBB pixels through the colour registers, Width() x Height().
  void RenderArgb(std::uint32_t* out) const;
  // Frames counted so far; another thread (a test's watcher) may read it.
  long Frame() const { return frames_.load(std::memory_order_relaxed); }
  // The text screen's characters (code page 437), row r column c from 0.
  std::uint8_t TextScreenChar(int row, int column) const;
  // Whether a key waits in the queue.
  bool KeyWaiting() const { return key_count_ > 0; }
  // Whether the game waits in WaitKeyChar, for a character to be typed
  // (the name entry does): a backend may offer a keyboard, a phone's.
  bool WaitingForTypedKey() const { return waiting_for_char_; }
  // The drawing colour and the text cursor (row and column from 1).
  std::int16_t CurrentColour() const { return current_colour_; }
  int CursorRow() const { return cursor_row_; }
  int CursorColumn() const { return cursor_column_; }

 private:
  // What the backend hands in: the Display's own functions below.
  class Input final : public BackendInput {
   public:
    explicit Input(Display& display) : display_(display) {}
    void PushKey(const Text& key_text) override { display_.TakePlayerKey(key_text); }
    void NoteFocusLost() override { display_.TakePlayerFocusLoss(); }
    void RequestOrderlyEnd() override { display_.orderly_end_requested_ = true; }
    void RequestSavePoint() override { display_.save_point_requested_ = true; }
    [[noreturn]] void StopRun() override { display_.StopTheRun(); }

   private:
    Display& display_;
  };

  // A key the player typed: through the route, if any, into the queue.
  void TakePlayerKey(const Text& key_text);
  // The window lost the keyboard focus: through the route to the game.
  void TakePlayerFocusLoss();
  // The backend stops the run (headless frame limit).
  [[noreturn]] void StopTheRun();
  // Waits for the next frame: the backend's wait, then the count, then an
  // orderly end when one has been asked for.
  void AdvanceFrame();
  // In a wait for a key: the frames the route and the backend let pass at
  // once, counted (none elsewhere).
  void PassQuietFrames();
  // An orderly end asked for: its action, then the end of the program.
  void EndIfAsked();
  // A save point asked for: the orderly end's action, and the run goes on.
  void SaveIfAsked();
  // What the process's signals asked for since the last frame
  // (platform/machine/process_signals.h).
  void TakeProcessSignals();
  int TextRows() const;
  int TextColumns() const;
  void PutGlyph(std::uint8_t code);
  void LineEnd();
  void FlushTerminalLine();
  Text PopKey();
  void Enqueue(const Text& key_text);
  // The first frame the game can see what arrives now.
  long VisibleFrame() const { return Frame() + (in_frame_wait_ ? 1 : 0); }
  void FillRect(int x1, int y1, int x2, int y2, std::uint8_t colour);
  void WriteFramePixel(int x, int y, std::uint8_t colour) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) {
      pixels_[static_cast<std::size_t>(y) * width_ + x] = colour;
      MarkDrawn(y, x, x);
    }
  }
  void MarkDrawn(int y, int first, int last) {
    DrawnSpan& span = drawn_[static_cast<std::size_t>(y)];
    span.first = std::min(span.first, first);
    span.last = std::max(span.last, last);
  }
  void MarkAllDrawn();
  std::uint8_t PixelAt(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
  }
  // A drawing colour as stored in the frame buffer (-1: the current colour).
  std::uint8_t ColourValue(std::int16_t colour) const;
  // A colour as SetPixel stores it in the current mode.
  std::uint8_t PixelColour(std::int16_t colour) const;

  DisplayBackend& backend_;
  Input input_{*this};
  VideoMode mode_ = VideoMode::TextScreen;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::vector<DrawnSpan> drawn_;  // one a row
  std::array<Rgb, 256> registers_{};
  std::int16_t current_colour_ = 7;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  std::array<std::uint8_t, kTextScreenColumns * kTextScreenRows> text_screen_{};
  std::string terminal_line_;  // what is printed on the text screen's current row

  std::array<Text, kKeyQueueCapacity> keys_{};
  int key_head_ = 0;
  int key_count_ = 0;
  bool last_poll_empty_ = false;   // an empty poll with no frame since
  bool waiting_for_char_ = false;  // inside WaitKeyChar's wait
  Text pending_key_rest_;          // the scan-code character of WaitKeyChar

  std::uint64_t random_state_;
  std::atomic<long> frames_{0};
  bool in_frame_wait_ = false;  // inside the backend's wait of a frame not yet counted
  bool focus_lost_ = false;
  KeyRoute* route_ = nullptr;
  std::function<void()> orderly_end_action_;
  bool orderly_end_requested_ = false;
  bool save_point_requested_ = false;
  bool ending_ = false;
  std::string fatal_stop_told_;
  bool pause_shown_ = false;
  bool save_wait_shown_ = false;
};

// The width of a text cell in pixels and its height in each mode.
inline constexpr int kGlyphWidth = 8;
int GlyphHeight(VideoMode mode);
// The glyph rows of a code page 437 character (8 pixels a byte, bit 7 at the
// left); a code without a glyph is a filled box.
std::span<const std::uint8_t> GlyphRows(VideoMode mode, std::uint8_t code);

}  // namespace ormen
