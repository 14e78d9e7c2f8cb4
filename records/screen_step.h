// What a screen's step gives back for one key: the screen's new state and
// what the key asks of the screen (draw something, end, nothing). The steps
// know no display and no game; the screens draw and act on what they give.
#pragma once

namespace ormen {

template <typename State, typename Action>
struct Stepped {
  State state;
  Action action;
  friend bool operator==(const Stepped&, const Stepped&) = default;
};

}  // namespace ormen
