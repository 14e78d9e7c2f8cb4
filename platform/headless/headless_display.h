// The display without a window: time moves only by frames, keys are queued by
// the test, and the screen is read back with GetPixel and ScreenText. The same
// options and keys give the same frames, screen and files in every run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/machine/display.h"

namespace ormen {

struct HeadlessOptions {
  double start_time_of_day = 43200.0;  // TimeOfDay at program start, seconds since midnight
  long frame_limit = 0;                // 0: none; reaching it stops the run
  bool echo_terminal = false;          // also write the text screen's lines to stdout
  // Ends as a web page may, with no orderly end: the game then saves its
  // settings at every change (Display::SettingsKeptAtEveryChange).
  bool ends_without_notice = false;
};

// A sound the game announced, at the frame that shows what it marks and that
// frame's time from the start of the run (frames of 1/60 s, 1/70 s in the
// 320x200 mode).
struct HeadlessSound {
  SoundEvent event;
  long frame;
  double seconds;
};

// Its own backend (platform/machine/display_backend.h) and the Display made
// with it.
class HeadlessDisplay : protected DisplayBackend, public Display {
 public:
  explicit HeadlessDisplay(HeadlessOptions options = {});

  // One KeyText, now. UTF-8 letters (å, ä, ö, ...) are taken as their code
  // page 437 characters; "\0H" style texts are extended keys.
  void QueueKey(const std::string& key_text);
  // Queued once Frame() reaches `frame`.
  void QueueKeyAt(long frame, const std::string& key_text);
  // Called at the end of every frame, inside the frame's wait.
  void OnFrame(std::function<void(HeadlessDisplay&)> hook);
  // Ends the run at the next frame.
  void Stop();
  // What the window's close button does: an orderly end at the end of the
  // frame (at the end of the next one when asked outside a frame), which runs
  // the orderly end action and ends the program with status 0.
  void RequestClose();
  // What the web page does when it is hidden: the orderly end's action (the
  // settings saved) at the end of the frame, and the run goes on.
  void RequestSave() { RequestSavePoint(); }
  // What the window does when it loses the keyboard focus.
  void LoseFocus() { NoteFocusLost(); }

  // The characters of `length` text cells from (row, column), counted from 1,
  // as UTF-8: each cell's pixels matched against the mode's glyphs, a blank
  // for an empty cell, "?" for a cell that matches no glyph. On the text
  // screen, the characters printed there. Both read through
  // platform/machine/screen_text.h, which reads any Display the same way.
  std::string ScreenText(int row, int column, int length) const;
  // The same as code page 437 bytes.
  Text ScreenTextCp437(int row, int column, int length) const;

  // The sounds announced so far, in order.
  const std::vector<HeadlessSound>& Sounds() const { return sounds_; }
  // The names highscore entries took so far (UTF-8), in order.
  const std::vector<std::string>& EnteredNames() const { return entered_names_; }
  // The time of the frame being made, from the start of the run.
  double RunSeconds() const;

  // The lines printed on the text screen so far, as UTF-8.
  const std::vector<std::string>& TerminalLines() const { return terminal_lines_; }

 protected:
  // The backend: time moves by frames, and nothing waits.
  void NextFrame() override;
  double ClockSeconds() override;
  void TerminalLine(const std::string& utf8_line) override;
  void WaitAfterFatalStop() override {}
  void ModeChanged() override {}
  void AfterFrame() override;
  void SoundAnnounced(SoundEvent event, long frame) override;
  void NameEntered(const std::string& utf8_name) override { entered_names_.push_back(utf8_name); }
  // Any number of frames up to the frame limit and the next timed key's,
  // none while a hook watches every frame or a stop is asked for.
  long SkipFrames(long frames) override;
  bool EndsWithoutNotice() const override { return options_.ends_without_notice; }

 private:
  HeadlessOptions options_;
  long long clock_ticks_ = 0;  // time since the start in 1/420 s: 7 a frame at 60, 6 at 70
  std::multimap<long, std::string> timed_keys_;
  std::vector<std::function<void(HeadlessDisplay&)>> hooks_;
  bool stop_requested_ = false;
  std::vector<std::string> terminal_lines_;
  std::vector<HeadlessSound> sounds_;
  std::vector<std::string> entered_names_;
};

}  // namespace ormen
