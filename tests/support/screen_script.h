// A player for whole headless runs that takes the screens one after another:
// each step waits until its screen shows with no key waiting, then acts
// once; and the tests that tell which screen shows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless_display.h"

namespace ormen::testing {

// A player that takes the screens one after another: each step waits until
// its screen shows with no key waiting, then acts once. The bot steers the
// snake and answers the stage banners in between.
class Script {
 public:
  using Shows = std::function<bool(HeadlessDisplay&)>;
  using Act = std::function<void(HeadlessDisplay&)>;

  Script& Then(const char* what, Shows shows, Act act) {
    steps_->push_back({what, std::move(shows), std::move(act)});
    return *this;
  }
  Script& Press(const char* what, Shows shows, std::vector<std::string> keys) {
    return Then(what, std::move(shows), [keys = std::move(keys)](HeadlessDisplay& d) {
      for (const std::string& key : keys) d.QueueKey(key);
    });
  }

  void Attach(HeadlessDisplay& display) {
    display.OnFrame([steps = steps_, next = next_](HeadlessDisplay& d) {
      if (*next == steps->size() || d.CurrentMode() != VideoMode::Mode640x480x16) return;
      Step& step = (*steps)[*next];
      // Looked at every frame, also while the bot's key waits.
      if (!step.shows(d) || d.KeyWaiting()) return;
      ++*next;
      step.act(d);
    });
  }

  bool Done() const { return *next_ == steps_->size(); }
  // The step waited on, for the failure message.
  std::string Waiting() const { return Done() ? "nothing" : (*steps_)[*next_].what; }

 private:
  struct Step {
    const char* what;
    Shows shows;
    Act act;
  };
  std::shared_ptr<std::vector<Step>> steps_ = std::make_shared<std::vector<Step>>();
  std::shared_ptr<std::size_t> next_ = std::make_shared<std::size_t>(0);
};

bool MainMenuShows(HeadlessDisplay& d);
bool DifficultyMenuShows(HeadlessDisplay& d);
bool StageBannerShows(HeadlessDisplay& d);  // before a game: "för att starta."
bool NamePromptShows(HeadlessDisplay& d);
bool QuestionShows(HeadlessDisplay& d);
bool GameOverShows(HeadlessDisplay& d);
bool SnakeShows(HeadlessDisplay& d);
bool PauseShows(HeadlessDisplay& d);
bool PointsShow(HeadlessDisplay& d);  // a game with points scored

}  // namespace ormen::testing
