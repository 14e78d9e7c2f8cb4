// The game in a real window, measured: the program starts an X server of its
// own (Xvfb, 1920x1080x24), runs the whole game in it with the player bot at
// the keyboard, and reports for the title show, the main menu, play and a
// pause the CPU of the game and of the X server, the game's memory and the
// frame periods, plus the time from exec to the first frame in the window.
//
//   window_measure [--play-seconds N] [--runs N] [--difficulty 1|2|3|5] [--data-dir DIR]
//                  [--sound]
//
// It runs as two processes. The measuring one starts Xvfb, makes a fresh play
// directory and executes itself again with --game: that is the game process,
// the same SdlDisplay and RunProgram as the game's own main. Its AfterFrame
// takes each frame's time once the frame has been shown, samples the CPU
// counters of both processes, decides the phase from what the screen shows and
// runs the bot, whose keys go in as SDL keyboard events through the window's
// own key handling. The bot's CPU time and the measuring's own are taken with
// the thread clock and left out of the game's figure. The figures go back to
// the measuring process through a pipe, which prints them.
//
// The phases as the screen tells them: the title is the frames in 320x200;
// the menu starts once "Spela" shows in faded-in colours and lasts 10 s, then
// "s" starts a game; play is the frames in which the snake moves (the bot sees
// a new head at least every kPlayGapFrames frames), and the rest of the play
// phase (stage changes, game-over screens, game starts) is counted apart as
// "between". After the play seconds Enter goes in right after a move; the
// pause lasts 10 s from "Pause" showing, then a space goes on, and once the
// snake moves again the window is closed: the game's orderly end.
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/program.h"
#include "platform/machine/screen_text.h"
#include "platform/sdl/sdl_display.h"
#include "tests/support/bot.h"
#include "tests/support/play_dir.h"

namespace ormen {
namespace {

namespace fs = std::filesystem;

// Named figures, as the game process sends them and the table prints them.
using Figures = std::map<std::string, double>;

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr double kMenuSeconds = 10.0;
constexpr double kPauseSeconds = 10.0;
// A gap of more frames than this between two moves of the snake ends a
// stretch of play: at Lätt a move takes 9 frames.
constexpr std::size_t kPlayGapFrames = 20;
// An Enter that has not paused the game after this many frames is pressed again.
constexpr long kPauseAnswerFrames = 120;
// Frames the snake is given to move again after the key that ends the pause.
constexpr long kResumeFrames = 300;
constexpr int kFirstFrames = 10;
// A fade of 50 steps moves a colour at level 17 of 63 or brighter at least
// every third step, so colours that keep still this long are faded in.
constexpr int kSteadyFrames = 3;
// How long a run may take beyond three times the play, before the game
// process gives up (the title, the menu and the pause take about 30 s), and
// the measuring process beyond that.
constexpr double kGameSecondsAllowed = 150.0;
constexpr double kWaitSecondsAllowed = 200.0;

std::int64_t ClockNs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<std::int64_t>(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}
std::int64_t MonotonicNs() { return ClockNs(CLOCK_MONOTONIC); }
std::int64_t SecondsNs(double seconds) {
  return static_cast<std::int64_t>(seconds * static_cast<double>(kNsPerSecond));
}
std::int64_t ThreadCpuNs() { return ClockNs(CLOCK_THREAD_CPUTIME_ID); }

// ---------------------------------------------------------------- /proc

// utime + stime in clock ticks from the text of /proc/PID/stat: the 14th and
// 15th fields, counted past the command name in parentheses. -1 if unreadable.
long CpuTicksOfStat(std::string_view stat) {
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return -1;
  std::istringstream fields{std::string(stat.substr(close + 1))};
  std::string skipped;
  for (int field = 3; field <= 13; ++field) fields >> skipped;
  long user = 0;
  long system = 0;
  if (!(fields >> user >> system)) return -1;
  return user + system;
}

// The CPU counter of one process; the file stays open and is read anew from
// its start each time, which is cheap enough to do every frame.
class CpuCounter {
 public:
  explicit CpuCounter(const std::string& pid)
      : fd_(open(("/proc/" + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~CpuCounter() {
    if (fd_ >= 0) close(fd_);
  }
  CpuCounter(const CpuCounter&) = delete;
  CpuCounter& operator=(const CpuCounter&) = delete;

  long Ticks() const {
    std::array<char, 1024> text{};
    const ssize_t got = fd_ < 0 ? -1 : pread(fd_, text.data(), text.size() - 1, 0);
    if (got <= 0) return -1;
    return CpuTicksOfStat(std::string_view(text.data(), static_cast<std::size_t>(got)));
  }

 private:
  int fd_;
};

// A "VmRSS"-style line of /proc/self/status in kB; -1 if missing.
long OwnStatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

// ---------------------------------------------------------------- phases

enum class Phase { Title, Menu, Play, Between, Pause };
constexpr std::array<Phase, 5> kPhases = {Phase::Title, Phase::Menu, Phase::Play, Phase::Between,
                                          Phase::Pause};
const char* PhaseName(Phase phase) {
  constexpr std::array<const char*, 5> kNames = {"title", "menu", "play", "between", "pause"};
  return kNames[static_cast<std::size_t>(phase)];
}

// One shown frame: its period (since the frame before), the nominal period
// of its mode, and the CPU spent since the frame before.
struct FrameSample {
  std::int64_t period_ns = 0;
  std::int64_t nominal_ns = 0;
  long game_ticks = 0;       // the game process, all threads
  long x_ticks = 0;          // the X server
  std::int64_t bot_ns = 0;   // the bot's share of the game process
  std::int64_t meas_ns = 0;  // the measuring's share of the game process
};

// What the frames of one phase add up to.
struct PhaseTally {
  std::vector<double> periods_ms;
  std::int64_t wall_ns = 0;
  std::int64_t bot_ns = 0;
  std::int64_t meas_ns = 0;
  long game_ticks = 0;
  long x_ticks = 0;
  long late = 0;
  double worst_ms = 0;  // the deviation from the nominal period largest in size, signed
  double nominal_ms = 0;
  long rss_kb = -1;
  long hwm_kb = -1;

  void Add(const FrameSample& frame) {
    const double period_ms = static_cast<double>(frame.period_ns) / 1e6;
    nominal_ms = static_cast<double>(frame.nominal_ns) / 1e6;
    periods_ms.push_back(period_ms);
    wall_ns += frame.period_ns;
    bot_ns += frame.bot_ns;
    meas_ns += frame.meas_ns;
    game_ticks += frame.game_ticks;
    x_ticks += frame.x_ticks;
    if (2 * frame.period_ns > 3 * frame.nominal_ns) ++late;
    const double deviation = period_ms - nominal_ms;
    if (std::fabs(deviation) > std::fabs(worst_ms)) worst_ms = deviation;
  }
  double Seconds() const { return static_cast<double>(wall_ns) / kNsPerSecond; }
  // The memory as the phase ends.
  void TakeMemory() {
    rss_kb = OwnStatusKb("VmRSS");
    hwm_kb = OwnStatusKb("VmHWM");
  }
};

// The value at fraction `q` of the sorted values (nearest rank).
double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void AddTallyFigures(const std::string& name, const PhaseTally& tally, double ticks_per_second,
                     Figures& figures) {
  if (tally.periods_ms.empty()) return;
  const double wall = static_cast<double>(tally.wall_ns);
  const double game_ns = static_cast<double>(tally.game_ticks) / ticks_per_second * kNsPerSecond;
  const double x_ns = static_cast<double>(tally.x_ticks) / ticks_per_second * kNsPerSecond;
  const double own_ns = static_cast<double>(tally.bot_ns + tally.meas_ns);
  double sum = 0;
  for (const double period : tally.periods_ms) sum += period;
  const std::string p = name + ".";
  figures[p + "seconds"] = tally.Seconds();
  figures[p + "frames"] = static_cast<double>(tally.periods_ms.size());
  figures[p + "game_cpu"] = 100.0 * (game_ns - own_ns) / wall;
  figures[p + "bot_cpu"] = 100.0 * static_cast<double>(tally.bot_ns) / wall;
  figures[p + "meas_cpu"] = 100.0 * static_cast<double>(tally.meas_ns) / wall;
  figures[p + "x_cpu"] = 100.0 * x_ns / wall;
  if (tally.rss_kb >= 0) figures[p + "rss_mb"] = static_cast<double>(tally.rss_kb) / 1024.0;
  if (tally.hwm_kb >= 0) figures[p + "hwm_mb"] = static_cast<double>(tally.hwm_kb) / 1024.0;
  figures[p + "nominal_ms"] = tally.nominal_ms;
  figures[p + "mean_ms"] = sum / static_cast<double>(tally.periods_ms.size());
  figures[p + "p50_ms"] = Quantile(tally.periods_ms, 0.50);
  figures[p + "p99_ms"] = Quantile(tally.periods_ms, 0.99);
  figures[p + "worst_ms"] = tally.worst_ms;
  figures[p + "late"] = static_cast<double>(tally.late);
}

// ---------------------------------------------------------------- keys

// A key as the keyboard gives it: a key press, and for a character its text.
struct KeyStroke {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  Uint16 modifiers = KMOD_NONE;
  std::string text;
};

// The keystroke that types a KeyText of the bot; no scancode for one it
// does not know.
KeyStroke StrokeOfKeyText(const std::string& key) {
  if (key.size() == 2 && key[0] == '\0') {
    switch (key[1]) {
      case 'H':
        return {SDL_SCANCODE_UP, KMOD_NONE, ""};
      case 'K':
        return {SDL_SCANCODE_LEFT, KMOD_NONE, ""};
      case 'M':
        return {SDL_SCANCODE_RIGHT, KMOD_NONE, ""};
      case 'P':
        return {SDL_SCANCODE_DOWN, KMOD_NONE, ""};
      default:
        return {SDL_SCANCODE_UNKNOWN, KMOD_NONE, ""};
    }
  }
  if (key.size() != 1) return {SDL_SCANCODE_UNKNOWN, KMOD_NONE, ""};
  const char c = key[0];
  switch (c) {
    case '\r':
      return {SDL_SCANCODE_RETURN, KMOD_NONE, ""};
    case '\x1b':
      return {SDL_SCANCODE_ESCAPE, KMOD_NONE, ""};
    case '\t':
      return {SDL_SCANCODE_TAB, KMOD_NONE, ""};
    case '\b':
      return {SDL_SCANCODE_BACKSPACE, KMOD_NONE, ""};
    case ' ':
      return {SDL_SCANCODE_SPACE, KMOD_NONE, key};
    case '0':
      return {SDL_SCANCODE_0, KMOD_NONE, key};
    default:
      break;
  }
  if (c >= 'a' && c <= 'z')
    return {static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a')), KMOD_NONE, key};
  if (c >= 'A' && c <= 'Z')
    return {static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'A')), KMOD_LSHIFT, key};
  if (c >= '1' && c <= '9')
    return {static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1')), KMOD_NONE, key};
  return {SDL_SCANCODE_UNKNOWN, KMOD_NONE, ""};
}

// Puts the events of a keystroke into SDL's queue, as the keyboard would.
void PushKeyStroke(SDL_Window* window, const KeyStroke& stroke) {
  const Uint32 window_id = window != nullptr ? SDL_GetWindowID(window) : 0;
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.windowID = window_id;
  down.key.state = SDL_PRESSED;
  down.key.keysym.scancode = stroke.scancode;
  down.key.keysym.sym = SDL_GetKeyFromScancode(stroke.scancode);
  down.key.keysym.mod = stroke.modifiers;
  SDL_PushEvent(&down);
  if (stroke.text.empty()) return;
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = window_id;
  std::strncpy(text.text.text, stroke.text.c_str(), sizeof text.text.text - 1);
  SDL_PushEvent(&text);
}

// ---------------------------------------------------------------- the game process

struct GameArgs {
  std::int64_t exec_ns = 0;  // CLOCK_MONOTONIC just before the exec
  std::string xvfb_pid;
  int result_fd = -1;
  double play_seconds = 60;
  bool sound = false;  // the game's sounds on, as --sound gives them
};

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

// Sends the figures as "name value" lines, an error as "error text".
void SendFigures(int fd, const Figures& figures, const std::string& error) {
  std::string text;
  for (const auto& [name, value] : figures) {
    std::array<char, 64> number{};
    std::snprintf(number.data(), number.size(), "%.9g", value);
    text += name + " " + number.data() + "\n";
  }
  if (!error.empty()) text += "error " + error + "\n";
  for (std::size_t sent = 0; sent < text.size();) {
    const ssize_t wrote = write(fd, text.data() + sent, text.size() - sent);
    if (wrote <= 0) return;
    sent += static_cast<std::size_t>(wrote);
  }
}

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

// ---------------------------------------------------------------- the measuring process

struct Options {
  double play_seconds = 60;
  int runs = 1;
  int difficulty = 2;  // Mellan
  fs::path data_dir = testing::DataDir();
  bool sound = false;
};

const char* DifficultyName(int difficulty) {
  switch (difficulty) {
    case 1:
      return "Lätt";
    case 2:
      return "Mellan";
    case 3:
      return "Svår";
    case 5:
      return "Extrem";
    default:
      return "?";
  }
}

void PrintUsage() {
  std::printf(
      "usage: window_measure [--play-seconds N] [--runs N] [--difficulty 1|2|3|5]\n"
      "                      [--data-dir DIR] [--sound]\n"
      "  --play-seconds N  seconds of play to measure (default 60)\n"
      "  --runs N          runs; with more than one, each run and the medians (default 1)\n"
      "  --difficulty N    1 Lätt, 2 Mellan, 3 Svår, 5 Extrem (default 2)\n"
      "  --data-dir DIR    the folder with palette.pal, vilbor.img and 2.img (default %s)\n"
      "  --sound           the game with its sounds on (as ormen --sound); without an\n"
      "                    audio device, SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null\n",
      testing::DataDir().c_str());
}

// Parses the options; false (after saying why) when they are wrong.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      PrintUsage();
      std::exit(0);
    }
    if (option == "--sound") {
      options.sound = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "window_measure: unknown option or missing value: %s\n", argv[i]);
      return false;
    }
    const std::string value = argv[++i];
    if (option == "--play-seconds") {
      options.play_seconds = std::atof(value.c_str());
    } else if (option == "--runs") {
      options.runs = std::atoi(value.c_str());
    } else if (option == "--difficulty") {
      options.difficulty = std::atoi(value.c_str());
    } else if (option == "--data-dir") {
      options.data_dir = value;
    } else {
      std::fprintf(stderr, "window_measure: unknown option %s (see --help)\n", option.c_str());
      return false;
    }
  }
  if (options.play_seconds <= 0 || options.runs < 1 ||
      std::string_view(DifficultyName(options.difficulty)) == "?") {
    std::fprintf(stderr, "window_measure: bad --play-seconds, --runs or --difficulty\n");
    return false;
  }
  return true;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// A folder of the run's own, removed again at the end: the play directory
// (the three asset files and a namn.dat with the Difficulty) and the X
// server's log.
class RunDir {
 public:
  RunDir() {
    std::string name = (fs::temp_directory_path() / "ormen-measure-XXXXXX").string();
    if (mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~RunDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  RunDir(const RunDir&) = delete;
  RunDir& operator=(const RunDir&) = delete;

  // Fills the play directory; the reason in `error` when it cannot.
  bool PreparePlay(const fs::path& data_dir, int difficulty, std::string& error) const {
    if (path_.empty()) {
      error = "cannot make a temporary folder";
      return false;
    }
    std::error_code failed;
    fs::create_directory(Play(), failed);
    for (const char* file : {"palette.pal", "vilbor.img", "2.img"}) {
      if (!failed) fs::copy_file(data_dir / file, Play() / file, failed);
      if (failed) {
        error = "cannot copy " + (data_dir / file).string() + ": " + failed.message();
        return false;
      }
    }
    std::ofstream(Play() / "namn.dat", std::ios::binary)
        << "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n"
        << difficulty << "\r\n";
    return true;
  }
  fs::path Play() const { return path_ / "play"; }
  fs::path XLog() const { return path_ / "xvfb.log"; }

 private:
  fs::path path_;
};

// Waits up to `timeout_ms` for `fd` to be readable; false on timeout.
bool WaitReadable(int fd, int timeout_ms) {
  pollfd wanted{fd, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&wanted, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// Ends a child: SIGTERM, then SIGKILL after five seconds.
void EndChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int waited_ms = 0; waited_ms < 5000; waited_ms += 10) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10'000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Whether an X server answers on the local socket of display `number`
// (the file in /tmp/.X11-unix, or the abstract socket of the same name).
bool XAcceptsConnections(int number) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  for (const bool abstract : {false, true}) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    if (connected) return true;
  }
  return false;
}

// An Xvfb of the run's own on a free display number, which it picks itself
// and tells through -displayfd once it is ready for clients.
class XServer {
 public:
  bool Start(const fs::path& log, std::string& error) {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
      error = "pipe failed";
      return false;
    }
    pid_ = fork();
    if (pid_ == 0) ExecXvfb(ends[1], log);
    close(ends[1]);
    const bool started = pid_ > 0 && ReadDisplayNumber(ends[0]);
    close(ends[0]);
    for (int waited_ms = 0; started && waited_ms < 10'000; waited_ms += 10) {
      if (XAcceptsConnections(number_)) return true;
      usleep(10'000);
    }
    std::ifstream told(log);
    std::ostringstream text;
    text << told.rdbuf();
    error = "Xvfb did not start: " + text.str();
    return false;
  }
  ~XServer() { EndChild(pid_); }

  pid_t Pid() const { return pid_; }
  int Number() const { return number_; }

 private:
  [[noreturn]] static void ExecXvfb(int display_fd, const fs::path& log) {
    const int kept = dup(display_fd);  // without close-on-exec
    const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log_fd >= 0) {
      dup2(log_fd, STDOUT_FILENO);
      dup2(log_fd, STDERR_FILENO);
    }
    signal(SIGINT, SIG_DFL);
    const std::string fd_text = std::to_string(kept);
    execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1920x1080x24",
           "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }

  bool ReadDisplayNumber(int fd) {
    std::string text;
    while (text.find('\n') == std::string::npos && WaitReadable(fd, 10'000)) {
      std::array<char, 32> chunk{};
      const ssize_t got = read(fd, chunk.data(), chunk.size());
      if (got <= 0) return false;
      text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    if (text.find('\n') == std::string::npos) return false;
    number_ = std::atoi(text.c_str());
    return true;
  }

  pid_t pid_ = -1;
  int number_ = -1;
};

// Parses "name value" lines; an "error" line goes to `error`.
Figures ParseFigures(const std::string& text, std::string& error) {
  Figures figures;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string name = line.substr(0, space);
    if (name == "error") {
      error = line.substr(space + 1);
    } else {
      figures[name] = std::atof(line.c_str() + space + 1);
    }
  }
  return figures;
}

// The game process, in the forked child: the play directory, the X server's
// display, and the clock read just before the exec.
[[noreturn]] void ExecGame(const Options& options, const RunDir& dir, const XServer& x,
                           int result_end) {
  const int result_fd = dup(result_end);  // without close-on-exec
  if (chdir(dir.Play().c_str()) != 0) _exit(126);
  setenv("DISPLAY", (":" + std::to_string(x.Number())).c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  signal(SIGINT, SIG_DFL);
  const std::string pid_text = std::to_string(x.Pid());
  const std::string fd_text = std::to_string(result_fd);
  const std::string seconds_text = std::to_string(options.play_seconds);
  std::array<char, 32> exec_text{};
  std::snprintf(exec_text.data(), exec_text.size(), "%lld", static_cast<long long>(MonotonicNs()));
  execl("/proc/self/exe", "window_measure", "--game", exec_text.data(), pid_text.c_str(),
        fd_text.c_str(), seconds_text.c_str(),
        options.sound ? "sound" : static_cast<char*>(nullptr), static_cast<char*>(nullptr));
  _exit(127);
}

// Reads `fd` to its end; false when `deadline_ns` comes first.
bool ReadToEnd(int fd, std::int64_t deadline_ns, std::string& text) {
  for (;;) {
    const std::int64_t left_ms = (deadline_ns - MonotonicNs()) / 1'000'000;
    if (left_ms <= 0 || !WaitReadable(fd, static_cast<int>(left_ms))) return false;
    std::array<char, 4096> chunk{};
    const ssize_t got = read(fd, chunk.data(), chunk.size());
    if (got <= 0) return true;
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

// Runs the game process in the play directory on the X server and collects
// its figures; false with the reason in `error`.
bool RunGame(const Options& options, const RunDir& dir, const XServer& x, Figures& figures,
             std::string& error) {
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) {
    error = "pipe failed";
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) ExecGame(options, dir, x, ends[1]);
  close(ends[1]);
  std::string text;
  const std::int64_t deadline_ns =
      MonotonicNs() + SecondsNs(kWaitSecondsAllowed + 3.0 * options.play_seconds);
  const bool finished = pid > 0 && ReadToEnd(ends[0], deadline_ns, text);
  close(ends[0]);
  int status = 0;
  if (finished) {
    waitpid(pid, &status, 0);
  } else {
    EndChild(pid);
  }
  figures = ParseFigures(text, error);
  if (!finished) error = "the game process did not finish in time";
  if (error.empty() && !figures.contains("pause.frames"))
    error = "the game ended before the measurement was done";
  if (error.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
    error = "the game process failed";
  return error.empty();
}

// One whole run: X server, play directory, game.
bool MeasureOnce(const Options& options, Figures& figures, std::string& error) {
  RunDir dir;
  if (!dir.PreparePlay(options.data_dir, options.difficulty, error)) return false;
  XServer x;
  if (!x.Start(dir.XLog(), error)) return false;
  return RunGame(options, dir, x, figures, error);
}

// ---------------------------------------------------------------- the table

double Figure(const Figures& figures, const std::string& name) {
  const auto found = figures.find(name);
  return found != figures.end() ? found->second : std::nan("");
}

// A figure in MB, or "-" where the phase has none.
std::string MbText(const Figures& figures, const std::string& name) {
  if (!figures.contains(name)) return "-";
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f", Figure(figures, name));
  return text.data();
}

void PrintPhaseRow(const Figures& f, const std::string& phase, const char* label) {
  const std::string p = phase + ".";
  if (!f.contains(p + "frames")) return;
  std::printf("%-9s %7.2f %6.0f %6.1f %5.1f %5.1f %6.1f %6s %6s ", label, Figure(f, p + "seconds"),
              Figure(f, p + "frames"), Figure(f, p + "game_cpu"), Figure(f, p + "bot_cpu"),
              Figure(f, p + "meas_cpu"), Figure(f, p + "x_cpu"), MbText(f, p + "rss_mb").c_str(),
              MbText(f, p + "hwm_mb").c_str());
  std::printf("%6.2f %6.2f %6.2f %6.2f %+6.2f %5.0f\n", Figure(f, p + "nominal_ms"),
              Figure(f, p + "mean_ms"), Figure(f, p + "p50_ms"), Figure(f, p + "p99_ms"),
              Figure(f, p + "worst_ms"), Figure(f, p + "late"));
}

void PrintTable(const Figures& f, const std::string& heading) {
  std::printf("\n%s\n", heading.c_str());
  std::printf("exec to first frame in the window: %.1f ms\n", Figure(f, "first_frame_ms"));
  std::printf("periods of frames 2 to %d (ms):", kFirstFrames + 1);
  for (int i = 2; i <= kFirstFrames + 1; ++i)
    std::printf(" %.2f", Figure(f, "first_period_" + std::to_string(i)));
  std::printf("\n\n");
  std::printf("%-9s %7s %6s %6s %5s %5s %6s %6s %6s %6s %6s %6s %6s %6s %5s\n", "phase", "time",
              "frames", "game", "bot", "meas", "X", "RSS", "HWM", "nomin", "mean", "p50", "p99",
              "worst", "late");
  std::printf("%-9s %7s %6s %6s %5s %5s %6s %6s %6s %6s %6s %6s %6s %6s %5s\n", "", "s", "", "%cpu",
              "%cpu", "%cpu", "%cpu", "MB", "MB", "ms", "ms", "ms", "ms", "ms", "");
  PrintPhaseRow(f, "title", "title");
  PrintPhaseRow(f, "menu", "menu");
  PrintPhaseRow(f, "play", "play");
  PrintPhaseRow(f, "between", " between");
  PrintPhaseRow(f, "pause", "pause");
  std::printf(
      "\nplay: frames of a game under way (the snake moving, the bot steering); between: the\n"
      "stage changes, game-over screens and game starts of the play phase. game: the game\n"
      "process without bot and meas (the bot's and the measuring's own CPU in that process).\n"
      "Frames in no phase (start-up, banner, end): %.0f of %.0f. The bot: %.0f moves seen,\n"
      "%.0f turns, %.0f screen keys, %.0f moves trapped; stretches of play: %.0f; resumed\n"
      "after the pause: %s.\n",
      Figure(f, "frames_outside"), Figure(f, "frames_shown"), Figure(f, "bot_moves"),
      Figure(f, "bot_turns"), Figure(f, "bot_screen_keys"), Figure(f, "bot_trapped"),
      Figure(f, "play_stretches"), Figure(f, "resumed") >= 0.5 ? "yes" : "no");
  if (Figure(f, "keys_unknown") > 0)
    std::printf("Keys the keyboard could not type: %.0f.\n", Figure(f, "keys_unknown"));
}

// The middle of the values; of a signed worst deviation, the one of the
// middle size (the larger of the two middle ones for an even count).
double Median(std::vector<double> values, bool by_size) {
  std::sort(values.begin(), values.end(), [by_size](double a, double b) {
    return by_size ? std::fabs(a) < std::fabs(b) : a < b;
  });
  const std::size_t middle = values.size() / 2;
  if (by_size || values.size() % 2 == 1) return values[middle];
  return (values[middle - 1] + values[middle]) / 2.0;
}

// The median of each figure over the runs.
Figures Medians(const std::vector<Figures>& runs) {
  Figures medians;
  for (const auto& [name, ignored] : runs.front()) {
    std::vector<double> values;
    for (const Figures& run : runs)
      if (run.contains(name)) values.push_back(run.at(name));
    medians[name] = Median(values, name.ends_with(".worst_ms"));
  }
  return medians;
}

int MeasureMain(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;
  if (!OnPath("Xvfb")) {
    std::fprintf(stderr,
                 "window_measure: Xvfb is not installed; it is in the package xvfb "
                 "(apt-get install xvfb)\n");
    return 1;
  }
  // Ctrl+C reaches the game and the X server, which end; this process then
  // tidies up after them.
  signal(SIGINT, SIG_IGN);
  std::printf("Ormen in a window on Xvfb 1920x1080x24, Difficulty %d (%s), %.0f s of play, %d %s\n",
              options.difficulty, DifficultyName(options.difficulty), options.play_seconds,
              options.runs, options.runs == 1 ? "run" : "runs");
  std::fflush(stdout);
  std::vector<Figures> runs;
  for (int run = 1; run <= options.runs; ++run) {
    Figures figures;
    std::string error;
    if (!MeasureOnce(options, figures, error)) {
      std::fprintf(stderr, "window_measure: run %d: %s\n", run, error.c_str());
      return 1;
    }
    std::ostringstream heading;
    heading << "run " << run << " of " << options.runs << ": window "
            << Figure(figures, "window_width") << "x" << Figure(figures, "window_height");
    PrintTable(figures, heading.str());
    std::fflush(stdout);
    runs.push_back(figures);
  }
  if (runs.size() > 1)
    PrintTable(Medians(runs), "median of " + std::to_string(runs.size()) + " runs");
  return 0;
}

}  // namespace
}  // namespace ormen

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--game") {
    ormen::GameArgs args;
    if (!ormen::ParseGameArgs(argc, argv, args)) return 2;
    return ormen::RunGameProcess(args);
  }
  return ormen::MeasureMain(argc, argv);
}
