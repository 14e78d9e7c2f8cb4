#include "bench/window_measure/game_process.h"

#include <SDL.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "app/program.h"
#include "bench/window_measure/clock.h"
#include "bench/window_measure/figures.h"
#include "bench/window_measure/key_strokes.h"
#include "bench/window_measure/phase_tally.h"
#include "bench/window_measure/proc_cpu.h"
#include "platform/machine/screen_text.h"
#include "platform/sdl/sdl_display.h"
#include "tests/support/bot.h"

namespace ormen::measure {

namespace {

constexpr double kMenuSeconds = 10.0;
constexpr double kPauseSeconds = 10.0;
// A gap of more frames than this between two moves of the snake ends a
// stretch of play: at Lätt a move takes 9 frames.
constexpr std::size_t kPlayGapFrames = 20;
// An Enter that has not paused the game after this many frames is pressed again.
constexpr long kPauseAnswerFrames = 120;
// Frames the snake is given to move again after the key that ends the pause.
constexpr long kResumeFrames = 300;
// A fade of 50 steps moves a colour at level 17 of 63 or brighter at least
// every third step, so colours that keep still this long are faded in.
constexpr int kSteadyFrames = 3;
// How long a run may take beyond three times the play before the game
// process gives up (the title, the menu and the pause take about 30 s).
constexpr double kGameSecondsAllowed = 150.0;

// Where the measurement stands; each stage waits for what the screen shows.
enum class Stage { Starting, Title, AfterTitle, Menu, Play, Paused, Resuming, Ending };

const char* StageName(Stage stage) {
  constexpr std::array<const char*, 8> kNames = {"start-up", "title", "after the title", "menu",
                                                 "play",     "pause", "resuming",        "ending"};
  return kNames[static_cast<std::size_t>(stage)];
}

testing::BotOptions MeasuredBotOptions() {
  testing::BotOptions options = testing::BotOptions::Everything();
  options.play_from_menu = false;  // the measurement leaves the menu itself
  return options;
}

// The window of the game with the measurement in its AfterFrame.
class MeasuredDisplay : public SdlDisplay {
 public:
  explicit MeasuredDisplay(GameArgs args)
      : SdlDisplay(WindowOptions{.sound = args.sound}),
        args_(std::move(args)),
        own_cpu_("self"),
        x_cpu_(args_.xvfb_pid),
        bot_(*this,
             {[this](const std::string& key) { PressKey(key); }, [this] { return KeyWaiting(); }},
             MeasuredBotOptions()),
        ticks_per_second_(static_cast<double>(sysconf(_SC_CLK_TCK))),
        deadline_ns_(args_.exec_ns + SecondsNs(kGameSecondsAllowed + 3.0 * args_.play_seconds)) {}

  Figures Results() const;
  const std::string& Error() const { return error_; }

 protected:
  void AfterFrame() override;

 private:
  FrameSample TakeFrame(std::int64_t now);
  void Drive(const FrameSample& frame);
  void DriveTitle(const FrameSample& frame);
  void DriveAfterTitle(const FrameSample& frame);
  void DriveMenu(const FrameSample& frame);
  void DrivePlay(const FrameSample& frame, bool moved);
  void DrivePause(const FrameSample& frame);
  void DriveResuming(bool moved);
  // Runs the bot on this frame; true when it saw the snake move.
  bool RunBot();
  // A frame of the play phase: a stretch of frames in which the snake moves
  // at least every kPlayGapFrames frames is play, the rest between games.
  void ClassifyPlayFrame(const FrameSample& frame, bool moved);
  void FlushPending(Phase phase);
  bool MenuShown() const { return ScreenText(*this, 14, 24, 5) == "Spela"; }
  bool PauseShown() const { return ScreenText(*this, 23, 50, 5) == "Pause"; }
  // Whether colours 1 to 14 are lit and have kept still for kSteadyFrames
  // frames: the fade-in of the menu is over.
  bool ColoursSettled();
  void PressKey(const std::string& key);
  void Fail(const std::string& message);
  PhaseTally& Tally(Phase phase) { return tallies_[static_cast<std::size_t>(phase)]; }

  GameArgs args_;
  CpuCounter own_cpu_;
  CpuCounter x_cpu_;
  testing::PlayerBot bot_;
  double ticks_per_second_;
  std::int64_t deadline_ns_;
  std::string error_;

  Stage stage_ = Stage::Starting;
  std::array<PhaseTally, kPhases.size()> tallies_;
  long frames_shown_ = 0;
  long frames_outside_ = 0;  // shown frames in no phase: start-up, banner, end
  std::int64_t first_frame_ns_ = -1;
  std::vector<double> first_periods_ms_;
  std::int64_t last_frame_ns_ = 0;
  long last_game_ticks_ = 0;
  long last_x_ticks_ = 0;
  std::int64_t carried_bot_ns_ = 0;  // the previous hook's, due to this frame
  std::int64_t carried_meas_ns_ = 0;
  std::int64_t hook_bot_ns_ = 0;
  std::array<Rgb, 15> last_colours_{};
  int steady_frames_ = 0;
  long bot_ticks_seen_ = 0;
  std::deque<FrameSample> pending_;  // play frames not yet known as play or between
  bool in_stretch_ = false;
  long play_stretches_ = 0;
  long enter_frame_ = -1;  // the frame Enter was pressed to pause; -1: not pressed
  long resume_frame_ = 0;
  bool resumed_ = false;
  long keys_unknown_ = 0;
  int window_width_ = 0;
  int window_height_ = 0;
};

void MeasuredDisplay::AfterFrame() {
  const std::int64_t now = MonotonicNs();
  const std::int64_t hook_start = ThreadCpuNs();
  if (Window() == nullptr) return;  // nothing is shown before the window opens
  hook_bot_ns_ = 0;
  if (first_frame_ns_ < 0) {
    first_frame_ns_ = now;
    last_game_ticks_ = own_cpu_.Ticks();
    last_x_ticks_ = x_cpu_.Ticks();
    SDL_GetWindowSize(Window(), &window_width_, &window_height_);
  } else {
    Drive(TakeFrame(now));
  }
  last_frame_ns_ = now;
  ++frames_shown_;
  carried_bot_ns_ = hook_bot_ns_;
  carried_meas_ns_ = ThreadCpuNs() - hook_start - hook_bot_ns_;
}

FrameSample MeasuredDisplay::TakeFrame(std::int64_t now) {
  FrameSample frame;
  frame.period_ns = now - last_frame_ns_;
  frame.nominal_ns = kNsPerSecond / FramesPerSecond(CurrentMode());
  const long game_ticks = own_cpu_.Ticks();
  const long x_ticks = x_cpu_.Ticks();
  if (game_ticks < 0 || x_ticks < 0) Fail("cannot read the CPU counters in /proc");
  frame.game_ticks = game_ticks - last_game_ticks_;
  frame.x_ticks = x_ticks - last_x_ticks_;
  last_game_ticks_ = game_ticks;
  last_x_ticks_ = x_ticks;
  frame.bot_ns = carried_bot_ns_;
  frame.meas_ns = carried_meas_ns_;
  if (static_cast<int>(first_periods_ms_.size()) < kFirstFrames)
    first_periods_ms_.push_back(static_cast<double>(frame.period_ns) / 1e6);
  if (stage_ != Stage::Ending && now > deadline_ns_)
    Fail(std::string("no progress, the measurement stopped at ") + StageName(stage_));
  return frame;
}

void MeasuredDisplay::Drive(const FrameSample& frame) {
  switch (stage_) {
    case Stage::Starting:
    case Stage::Title:
      DriveTitle(frame);
      break;
    case Stage::AfterTitle:
      DriveAfterTitle(frame);
      break;
    case Stage::Menu:
      DriveMenu(frame);
      break;
    case Stage::Play:
      DrivePlay(frame, RunBot());
      break;
    case Stage::Paused:
      DrivePause(frame);
      break;
    case Stage::Resuming:
      DriveResuming(RunBot());
      break;
    case Stage::Ending:
      ++frames_outside_;
      break;
  }
}

void MeasuredDisplay::DriveTitle(const FrameSample& frame) {
  if (CurrentMode() == VideoMode::Mode320x200x256) {
    stage_ = Stage::Title;
    Tally(Phase::Title).Add(frame);
    return;
  }
  if (stage_ == Stage::Title) {
    Tally(Phase::Title).TakeMemory();
    stage_ = Stage::AfterTitle;
  }
  ++frames_outside_;
}

void MeasuredDisplay::DriveAfterTitle(const FrameSample& frame) {
  if (ColoursSettled() && MenuShown()) {
    stage_ = Stage::Menu;
    Tally(Phase::Menu).Add(frame);
  } else {
    ++frames_outside_;
  }
}

void MeasuredDisplay::DriveMenu(const FrameSample& frame) {
  Tally(Phase::Menu).Add(frame);
  if (Tally(Phase::Menu).Seconds() < kMenuSeconds) return;
  Tally(Phase::Menu).TakeMemory();
  PressKey("s");  // Spela
  stage_ = Stage::Play;
}

void MeasuredDisplay::DrivePause(const FrameSample& frame) {
  RunBot();  // it looks, but has nothing to do while the game waits
  Tally(Phase::Pause).Add(frame);
  if (Tally(Phase::Pause).Seconds() < kPauseSeconds) return;
  Tally(Phase::Pause).TakeMemory();
  PressKey(" ");  // any key goes on
  resume_frame_ = Frame();
  stage_ = Stage::Resuming;
}

void MeasuredDisplay::DrivePlay(const FrameSample& frame, bool moved) {
  if (enter_frame_ >= 0 && PauseShown()) {
    FlushPending(in_stretch_ ? Phase::Play : Phase::Between);
    Tally(Phase::Play).TakeMemory();
    Tally(Phase::Pause).Add(frame);
    stage_ = Stage::Paused;
    return;
  }
  ClassifyPlayFrame(frame, moved);
  if (enter_frame_ >= 0 && Frame() - enter_frame_ > kPauseAnswerFrames) enter_frame_ = -1;
  // Enter right after a move: the next move's key poll takes it.
  if (enter_frame_ < 0 && moved && Tally(Phase::Play).Seconds() >= args_.play_seconds) {
    PressKey("\r");
    enter_frame_ = Frame();
  }
}

void MeasuredDisplay::DriveResuming(bool moved) {
  ++frames_outside_;
  if (moved) resumed_ = true;
  if (moved || Frame() - resume_frame_ > kResumeFrames) {
    // Closing the window: the game's orderly end, which keeps the settings.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    stage_ = Stage::Ending;
  }
}

bool MeasuredDisplay::RunBot() {
  const std::int64_t start = ThreadCpuNs();
  bot_.OnFrame();
  hook_bot_ns_ += ThreadCpuNs() - start;
  const bool moved = bot_.stats().ticks != bot_ticks_seen_;
  bot_ticks_seen_ = bot_.stats().ticks;
  return moved;
}

void MeasuredDisplay::ClassifyPlayFrame(const FrameSample& frame, bool moved) {
  if (moved && !in_stretch_) {
    FlushPending(Phase::Between);  // the frames before the stretch's first move
    in_stretch_ = true;
    ++play_stretches_;
  }
  pending_.push_back(frame);
  if (moved) {
    FlushPending(Phase::Play);
  } else if (pending_.size() > kPlayGapFrames) {
    FlushPending(Phase::Between);
    in_stretch_ = false;
  }
}

void MeasuredDisplay::FlushPending(Phase phase) {
  for (const FrameSample& frame : pending_) Tally(phase).Add(frame);
  pending_.clear();
}

bool MeasuredDisplay::ColoursSettled() {
  bool same = true;
  bool lit = false;
  for (int i = 1; i <= 14; ++i) {
    const Rgb colour = ReadColourRegister(i);
    same = same && colour == last_colours_[static_cast<std::size_t>(i)];
    lit = lit || colour != Rgb{};
    last_colours_[static_cast<std::size_t>(i)] = colour;
  }
  steady_frames_ = same && lit ? steady_frames_ + 1 : 0;
  return steady_frames_ >= kSteadyFrames;
}

void MeasuredDisplay::PressKey(const std::string& key) {
  const KeyStroke stroke = StrokeOfKeyText(key);
  if (stroke.scancode == SDL_SCANCODE_UNKNOWN) {
    ++keys_unknown_;
    return;
  }
  PushKeyStroke(Window(), stroke);
}

void MeasuredDisplay::Fail(const std::string& message) {
  if (error_.empty()) error_ = message;
  StopRun();
}

Figures MeasuredDisplay::Results() const {
  Figures figures;
  for (const Phase phase : kPhases)
    AddTallyFigures(PhaseName(phase), tallies_[static_cast<std::size_t>(phase)], ticks_per_second_,
                    figures);
  if (first_frame_ns_ >= 0)
    figures["first_frame_ms"] = static_cast<double>(first_frame_ns_ - args_.exec_ns) / 1e6;
  for (std::size_t i = 0; i < first_periods_ms_.size(); ++i)
    figures["first_period_" + std::to_string(i + 2)] = first_periods_ms_[i];
  figures["frames_shown"] = static_cast<double>(frames_shown_);
  figures["frames_outside"] = static_cast<double>(frames_outside_);
  figures["window_width"] = window_width_;
  figures["window_height"] = window_height_;
  figures["play_stretches"] = static_cast<double>(play_stretches_);
  figures["resumed"] = resumed_ ? 1 : 0;
  figures["keys_unknown"] = static_cast<double>(keys_unknown_);
  const testing::BotStats& bot = bot_.stats();
  figures["bot_moves"] = static_cast<double>(bot.ticks);
  figures["bot_turns"] = static_cast<double>(bot.turns);
  figures["bot_screen_keys"] = static_cast<double>(bot.screen_keys);
  figures["bot_trapped"] = static_cast<double>(bot.trapped_ticks);
  return figures;
}

}  // namespace

int RunGameProcess(const GameArgs& args) {
  MeasuredDisplay display(args);
  const ProgramResult result = RunProgram(display);
  std::string error = display.Error();
  if (error.empty() && result.exit_status != 0)
    error =
        "the game ended with status " + std::to_string(result.exit_status) + ": " + result.message;
  SendFigures(args.result_fd, display.Results(), error);
  close(args.result_fd);
  return result.exit_status;
}

// --game EXEC_NS XVFB_PID RESULT_FD PLAY_SECONDS [sound], as the measuring process passes them.
bool ParseGameArgs(int argc, char** argv, GameArgs& args) {
  if (argc != 6 && argc != 7) return false;
  args.sound = argc == 7 && std::string_view(argv[6]) == "sound";
  args.exec_ns = std::atoll(argv[2]);
  args.xvfb_pid = argv[3];
  args.result_fd = std::atoi(argv[4]);
  args.play_seconds = std::atof(argv[5]);
  return args.exec_ns > 0 && args.result_fd > 2 && args.play_seconds > 0;
}

}  // namespace ormen::measure
