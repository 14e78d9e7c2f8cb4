/*
 * Turns the page's queued text into events: it is cut into lines, each line into tab-separated
 * fields, and the first field together with the number of fields decides the event's kind. The
 * cutting works on views of the caller's text, but a PageEvent copies its strings, so the text may
 * be freed once parsing returns. Nothing is kept between calls.
 */
#include "platform/web/page_events.h"

#include <charconv>

namespace ormen {

namespace {

constexpr int kLargestCanvas = 8192;

// The tab-separated fields of a line.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    // A tab at the line's end leaves an empty rest, which the next turn adds as an empty last
    // field: a key with no flags still has its four.
    line.remove_prefix(tab + 1);
  }
}

// A size of 1 to 8192 pixels, else 0: the canvas's pixels are kept in the
// game's memory, which a larger one would exhaust.
int SizeOf(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be the number: "640px" stops at the p and gives 0, as does a number too
  // large for an int.
  if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > kLargestCanvas)
    return 0;
  return value;
}

PageEvent EventOf(std::string_view line) {
  const std::vector<std::string_view> fields = Fields(line);
  PageEvent event;
  const std::string_view kind = fields[0];
  if (kind == "k" && fields.size() == 4) {
    event.kind = PageEventKind::Key;
    event.code = fields[1];
    event.key = fields[2];
    const std::string_view flags = fields[3];
    event.alt = flags.find('a') != std::string_view::npos;
    event.ctrl = flags.find('c') != std::string_view::npos;
    event.meta = flags.find('m') != std::string_view::npos;
    event.num_lock = flags.find('n') != std::string_view::npos;
    event.repeat = flags.find('r') != std::string_view::npos;
  } else if (kind == "t" && fields.size() == 2) {
    event.kind = PageEventKind::Text;
    event.key = fields[1];
  } else if (kind == "s" && fields.size() == 3) {
    event.width = SizeOf(fields[1]);
    event.height = SizeOf(fields[2]);
    // One bad side leaves the event Unknown, so the display keeps the canvas it has.
    if (event.width > 0 && event.height > 0) event.kind = PageEventKind::Size;
  } else if (fields.size() == 1) {
    if (kind == "h") event.kind = PageEventKind::Hidden;
    if (kind == "v") event.kind = PageEventKind::Shown;
    if (kind == "b") event.kind = PageEventKind::Blurred;
    if (kind == "q") event.kind = PageEventKind::Close;
  }
  return event;
}

}  // namespace

std::vector<PageEvent> ParsePageEvents(std::string_view text) {
  std::vector<PageEvent> events;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (!line.empty()) events.push_back(EventOf(line));
    // The last line needs no newline: "h\nv" gives Hidden, then Shown.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return events;
}

}  // namespace ormen
