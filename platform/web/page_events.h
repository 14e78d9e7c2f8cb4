// What the page tells the game, one event a line: the page's modules
// (web/input.js, web/canvas.js) queue them as the browser reports them, and the web backend
// takes them all at each frame's boundary, as the window pumps its events.
// Pure: no browser here, so the rules are tested natively.
//
//   k CODE KEY FLAGS   a key pressed: KeyboardEvent.code and .key, and the
//                      flags a (Alt), c (Ctrl), m (Meta), n (Num Lock on),
//                      r (a held key's repeat); fields split by tabs
//   t TEXT             text typed into the phone's keyboard
//   s WIDTH HEIGHT     the canvas's size in device pixels
//   h / v              the page was hidden / is shown again
//   b                  the page lost the keyboard focus (another window)
//   q                  the page asks the game to end (as a window's close)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ormen {

enum class PageEventKind { Key, Text, Size, Hidden, Shown, Blurred, Close, Unknown };

struct PageEvent {
  PageEventKind kind = PageEventKind::Unknown;
  std::string code;  // Key: KeyboardEvent.code
  std::string key;   // Key: KeyboardEvent.key; Text: the text
  bool alt = false;
  bool ctrl = false;
  bool meta = false;
  bool num_lock = false;
  bool repeat = false;
  int width = 0;  // Size
  int height = 0;
};

// The events of the page's text, in order; a line of no known form is
// Unknown (and ignored by the backend), never a fault.
std::vector<PageEvent> ParsePageEvents(std::string_view text);

}  // namespace ormen
