/*
 * Records what reaches a game and plays it back, each through the display's key route. Both
 * classes install themselves when made and clear the route when destroyed, and both count frames
 * from the game's start. ReplayFeed does its work as frames end: it holds a pause, presses the
 * banner's key, feeds the events that are due and then ends the game if its time has come.
 */
#include "replay/replay_routes.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/keys.h"

namespace ormen {

ReplayRecorder::ReplayRecorder(Display& display) : display_(display), start_(display.Frame()) {
  for (const Text& key : display.QueuedKeys()) events_.push_back({0, false, ReplayKey(key)});
  display_.SetKeyRoute(this);
}

ReplayRecorder::~ReplayRecorder() { display_.SetKeyRoute(nullptr); }

// True lets the key through; it is recorded in KeyQueued, once the queue has taken it.
bool ReplayRecorder::PlayerKey(const Text& /*key*/) { return true; }

void ReplayRecorder::KeyQueued(const Text& key, long frame) {
  if (!display_.OrderlyEndUnderway()) events_.push_back({Since(frame), false, ReplayKey(key)});
}

void ReplayRecorder::FocusLossNoted(long frame) {
  if (!display_.OrderlyEndUnderway()) events_.push_back({Since(frame), true, {}});
}

// Stands still once an orderly end begins, while Frames() goes on.
void ReplayRecorder::FrameEnded(Display& display) {
  if (!display.OrderlyEndUnderway()) played_frames_ = display.Frame() - start_;
}

ReplayFeed::ReplayFeed(Display& display, const std::vector<ReplayEvent>& events, bool viewer)
    : display_(display), events_(events), viewer_(viewer) {
  display_.SetKeyRoute(this);
}

ReplayFeed::~ReplayFeed() { display_.SetKeyRoute(nullptr); }

void ReplayFeed::PressBannerKeyAfter(long frames) { banner_key_frame_ = display_.Frame() + frames; }

// The start is set first, as both calls count from it. With an end after 0 frames the game ends
// here, its frame 0 events already fed.
void ReplayFeed::Start() {
  started_ = true;
  start_ = display_.Frame();
  FeedDue();
  EndIfDue();
}

void ReplayFeed::EndAfter(long frames, std::function<void()> at_end) {
  end_frame_ = frames;
  at_end_ = std::move(at_end);
}

// Only sets flags; FrameEnded acts on them.
bool ReplayFeed::PlayerKey(const Text& key) {
  if (!viewer_) return false;
  if (key == kEscKey) end_asked_ = true;
  // Enter pauses and goes on; Space goes on as well.
  if (key == kEnterKey || (paused_ && key == " ")) paused_ = !paused_;
  return false;  // the player never steers a replay
}

void ReplayFeed::FrameEnded(Display& display) {
  // Paused, the game stands still on this frame until Enter or Esc.
  display.ShowPause(paused_ && !end_asked_);
  while (paused_ && !end_asked_) display.HoldFrame();
  display.ShowPause(false);
  if (end_asked_) display.EndProgram(0);
  if (!started_ && banner_key_frame_ >= 0 && display.Frame() >= banner_key_frame_) {
    // Cleared so the key is fed once.
    banner_key_frame_ = -1;
    display.FeedKey(" ");
  }
  if (!started_) return;
  // Events before the end, since an event may fall on the last frame.
  FeedDue();
  EndIfDue();
}

long ReplayFeed::QuietFrames(const Display& display) const {
  if (viewer_) return 0;
  // FrameEnded acts at the end of frame `due` (counted as Frame() before the
  // start, from the start after it): the frames before it are quiet.
  long quiet = std::numeric_limits<long>::max();
  // At frame 10 with an event due on 15, frames 11 to 14 are quiet: 15 - 10 - 1 = 4. With nothing
  // due the count stays at the largest long.
  const auto until = [&quiet](long due, long now) { quiet = std::min(quiet, due - now - 1); };
  if (!started_) {
    if (banner_key_frame_ >= 0) until(banner_key_frame_, display.Frame());
  } else {
    const long now = display.Frame() - start_;
    if (next_ < events_.size()) until(events_[next_].frame, now);
    if (end_frame_ >= 0) until(end_frame_, now);
  }
  return std::max(quiet, 0L);
}

void ReplayFeed::EndIfDue() {
  if (end_frame_ < 0 || Frames() < end_frame_) return;
  // Cleared first, so a frame that ends during the calls below does not end the game again.
  end_frame_ = -1;
  if (at_end_) at_end_();
  display_.EndProgram(0);
}

void ReplayFeed::FeedDue() {
  const long now = display_.Frame() - start_;
  for (; next_ < events_.size() && events_[next_].frame <= now; ++next_) {
    if (events_[next_].focus_loss)
      display_.FeedFocusLoss();
    else
      display_.FeedKey(events_[next_].key.ToText());
  }
}

}  // namespace ormen
