// The two routes of a replay's keys. ReplayRecorder sees every key the
// game's queue takes and every focus loss, from the game's start on.
// ReplayFeed gives the game a replay's keys at their frames instead, and
// keeps the player's keys from it: Esc ends the playback, Enter pauses it
// (the window shows "Paus" meanwhile), Enter or Space goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine/display.h"
#include "replay/replay_format.h"

namespace ormen {

class ReplayRecorder : public KeyRoute {
 public:
  // Starts at once: the game starts now. The keys already waiting reached
  // the game on frame 0.
  explicit ReplayRecorder(Display& display);
  ~ReplayRecorder() override;
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  bool PlayerKey(const Text& key) override;
  void KeyQueued(const Text& key, long frame) override;
  void FocusLossNoted(long frame) override;
  void FrameEnded(Display& display) override;

  // The frames since the start, and what reached the game in them.
  long Frames() const { return display_.Frame() - start_; }
  const std::vector<ReplayEvent>& Events() const { return events_; }
  // The frames played before an orderly end began: those its action waits
  // (a save's message) are no longer the game's, nor the keys typed then.
  long PlayedFrames() const { return played_frames_; }

 private:
  std::int32_t Since(long frame) const {
    return static_cast<std::int32_t>(frame > start_ ? frame - start_ : 0);
  }

  Display& display_;
  long start_;
  long played_frames_ = 0;
  std::vector<ReplayEvent> events_;
};

class ReplayFeed : public KeyRoute {
 public:
  // Installs itself; `viewer`: whether the player's Esc and Enter act (a
  // window) or every key of the player is thrown away (a check). The events
  // must outlive the feed.
  ReplayFeed(Display& display, const std::vector<ReplayEvent>& events, bool viewer);
  ~ReplayFeed() override;
  ReplayFeed(const ReplayFeed&) = delete;
  ReplayFeed& operator=(const ReplayFeed&) = delete;

  // Before the start: a key for the stage banner `frames` frames from now.
  void PressBannerKeyAfter(long frames);
  // The game starts now: frame 0, whose keys go into the queue at once.
  void Start();
  // Before the start: the game is ended after `frames` frames of play (a
  // replay of a game ended in its middle): `at_end` runs as that frame ends
  // (at the start for 0), then the program ends.
  void EndAfter(long frames, std::function<void()> at_end);

  bool PlayerKey(const Text& key) override;
  bool PlayerFocusLost() override { return false; }
  void FrameEnded(Display& display) override;
  // Checked (no viewer): the frames before the next that feeds the banner's
  // key or an event, or ends the game; watched, none (every frame is shown
  // at its time, a pause as long as it was).
  long QuietFrames(const Display& display) const override;

  long Frames() const { return started_ ? display_.Frame() - start_ : 0; }
  // Whether the watcher's Esc asked for the end.
  bool EndAsked() const { return end_asked_; }
  // The events not fed yet (past the game's end they stay unfed).
  std::size_t Unfed() const { return events_.size() - next_; }

 private:
  void FeedDue();
  void EndIfDue();

  Display& display_;
  const std::vector<ReplayEvent>& events_;
  bool viewer_;
  std::size_t next_ = 0;
  bool started_ = false;
  long start_ = 0;
  long banner_key_frame_ = -1;
  long end_frame_ = -1;
  std::function<void()> at_end_;
  bool paused_ = false;
  bool end_asked_ = false;
};

}  // namespace ormen
