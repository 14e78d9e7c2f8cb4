// Fuzzes the page's event lines (platform/web/page_events.h): the input is
// the text the page's script hands the game at a frame. Checked against the
// lines' format, read here on its own:
//  - the text is its lines, cut at LF; each line that is not empty is one
//    event, in order, and an empty line none;
//  - a line's fields are cut at tabs: "k" and three fields is a key (its
//    code, its key and the flags a, c, m, n, r anywhere in the last), "t"
//    and one field typed text, "s" and two sizes of 1 to 8192 in decimal
//    digits the canvas's size, "h", "v", "b" and "q" alone the page hidden,
//    shown, blurred and closed; every other line is an event of no kind
//    (which the game ignores, whatever else it holds);
//  - the events of two texts joined at a line end are the events of each;
//  - every event of a kind, written back as the page writes it, reads as the
//    same event.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/web/page_events.h"

namespace ormen::fuzz {
namespace {

// Events of no kind are ignored, whatever else they hold.
bool Same(const PageEvent& a, const PageEvent& b) {
  if (a.kind == PageEventKind::Unknown || b.kind == PageEventKind::Unknown) return a.kind == b.kind;
  return a.kind == b.kind && a.code == b.code && a.key == b.key && a.alt == b.alt &&
         a.ctrl == b.ctrl && a.meta == b.meta && a.num_lock == b.num_lock && a.repeat == b.repeat &&
         a.width == b.width && a.height == b.height;
}

std::string Describe(const PageEvent& event) {
  return "kind " + std::to_string(static_cast<int>(event.kind)) + " code " + Shown(event.code) +
         " key " + Shown(event.key) + " flags " + (event.alt ? "a" : "") + (event.ctrl ? "c" : "") +
         (event.meta ? "m" : "") + (event.num_lock ? "n" : "") + (event.repeat ? "r" : "") +
         " size " + std::to_string(event.width) + "x" + std::to_string(event.height);
}

std::vector<std::string_view> Split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(at, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// A canvas size: decimal digits only, 1 to 8192; else 0.
int CanvasSize(std::string_view field) {
  if (field.empty()) return 0;
  long value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > 8192) return 0;
  }
  return static_cast<int>(value);
}

bool Has(std::string_view flags, char flag) { return flags.find(flag) != std::string_view::npos; }

PageEvent EventByFormat(std::string_view line) {
  const std::vector<std::string_view> fields = Split(line, '\t');
  PageEvent event;
  const std::string_view kind = fields[0];
  if (kind == "k" && fields.size() == 4) {
    event.kind = PageEventKind::Key;
    event.code = fields[1];
    event.key = fields[2];
    event.alt = Has(fields[3], 'a');
    event.ctrl = Has(fields[3], 'c');
    event.meta = Has(fields[3], 'm');
    event.num_lock = Has(fields[3], 'n');
    event.repeat = Has(fields[3], 'r');
  } else if (kind == "t" && fields.size() == 2) {
    event.kind = PageEventKind::Text;
    event.key = fields[1];
  } else if (kind == "s" && fields.size() == 3) {
    const int width = CanvasSize(fields[1]);
    const int height = CanvasSize(fields[2]);
    if (width > 0 && height > 0) {
      event.kind = PageEventKind::Size;
      event.width = width;
      event.height = height;
    }
  } else if (fields.size() == 1 && kind.size() == 1) {
    switch (kind[0]) {
      case 'h':
        event.kind = PageEventKind::Hidden;
        break;
      case 'v':
        event.kind = PageEventKind::Shown;
        break;
      case 'b':
        event.kind = PageEventKind::Blurred;
        break;
      case 'q':
        event.kind = PageEventKind::Close;
        break;
      default:
        break;
    }
  }
  return event;
}

std::vector<PageEvent> EventsByFormat(std::string_view text) {
  std::vector<PageEvent> events;
  if (text.empty()) return events;
  for (const std::string_view line : Split(text, '\n'))
    if (!line.empty()) events.push_back(EventByFormat(line));
  return events;
}

void RequireSame(const std::vector<PageEvent>& got, const std::vector<PageEvent>& wanted,
                 const std::string& what) {
  if (got.size() != wanted.size()) {
    Finding(what + ": " + std::to_string(got.size()) + " events, the format gives " +
            std::to_string(wanted.size()));
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (!Same(got[i], wanted[i])) {
      Finding(what + ": event " + std::to_string(i + 1) + " is " + Describe(got[i]) +
              ", the format gives " + Describe(wanted[i]));
    }
  }
}

// The line the page writes for an event of a kind.
std::string Written(const PageEvent& event) {
  switch (event.kind) {
    case PageEventKind::Key:
      return "k\t" + event.code + "\t" + event.key + "\t" + (event.alt ? "a" : "") +
             (event.ctrl ? "c" : "") + (event.meta ? "m" : "") + (event.num_lock ? "n" : "") +
             (event.repeat ? "r" : "");
    case PageEventKind::Text:
      return "t\t" + event.key;
    case PageEventKind::Size:
      return "s\t" + std::to_string(event.width) + "\t" + std::to_string(event.height);
    case PageEventKind::Hidden:
      return "h";
    case PageEventKind::Shown:
      return "v";
    case PageEventKind::Blurred:
      return "b";
    case PageEventKind::Close:
      return "q";
    case PageEventKind::Unknown:
      break;
  }
  return {};
}

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen;
  const std::string_view text = fuzz::InputBytes(data, size);
  const std::vector<PageEvent> events = ParsePageEvents(text);
  fuzz::RequireSame(events, fuzz::EventsByFormat(text), "the text");

  // Cut at a line end chosen by the text's length: each part on its own.
  const std::size_t cut = text.empty() ? std::string_view::npos : text.find('\n', size / 2);
  if (cut != std::string_view::npos) {
    std::vector<PageEvent> parts = ParsePageEvents(text.substr(0, cut));
    const std::vector<PageEvent> rest = ParsePageEvents(text.substr(cut + 1));
    parts.insert(parts.end(), rest.begin(), rest.end());
    fuzz::RequireSame(parts, events, "the text cut at its byte " + std::to_string(cut));
  }

  std::string written;
  std::vector<PageEvent> known;
  for (const PageEvent& event : events) {
    if (event.kind == PageEventKind::Unknown) continue;
    written += fuzz::Written(event) + "\n";
    known.push_back(event);
  }
  fuzz::RequireSame(ParsePageEvents(written), known, "the events written back");
  return 0;
}
