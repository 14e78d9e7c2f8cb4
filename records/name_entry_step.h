// The rules of the name entry for a new highscore: which characters a name
// takes, the editing keys and the Tab recall of the recent names. The entry
// on screen (records/name_entry.h) reads the keys and draws what these give.
#pragma once

#include <cstdint>

#include "core/game.h"
#include "platform/machine/text.h"
#include "records/screen_step.h"

namespace ormen {

// The slot of the newest recent name, where Tab starts.
inline constexpr std::int16_t kNewestRecall = 5;

struct NameEntryState {
  Text name;                            // as typed or recalled
  std::int16_t recall = kNewestRecall;  // the recent names' slot that Tab recalls next
  friend bool operator==(const NameEntryState&, const NameEntryState&) = default;
};

// What the name field needs after a key.
enum class NameAction {
  None,    // nothing changed
  Show,    // the name grew: show it over the field
  Clear,   // Esc emptied the name: the field is blanked to its mark
  Redraw,  // the name shrank or was recalled: blank the field, then show it
  Enter,   // Enter with a name: the entry ends with it
};

// One key of the entry, as the entry reads it: a character, or an extended
// key whole (NUL and its scan code), which types nothing. The letters a to z
// (A to Z kept as typed), å, ä, ö and the blank go into the name up to 16
// characters, the first a to z as a capital; Backspace takes the last one
// back, Esc empties the name, Tab recalls the recent names from the newest
// on, and Enter ends the entry once the name is not empty.
Stepped<NameEntryState, NameAction> NameEntryStep(NameEntryState state, const Text& key,
                                                  const RecentNames& recent);

}  // namespace ormen
