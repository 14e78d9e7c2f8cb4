// When the window's program shows the message it ends with in a dialog too.
#include "platform/window/error_dialog.h"

#include <gtest/gtest.h>

#include <string>

namespace ormen {
namespace {

// Checks the rule by which ErrorDialogText picks the dialog's text from the facts of a program's
// end. The base case meets every condition and gets its message back unchanged; the others start
// from it and change what they test, and an empty result means no dialog. One fact against the
// dialog is thus enough to silence it.
TEST(ErrorDialog, ShowsAnUnseenErrorToAPlayerWithoutATerminal) {
  // A run of a desktop menu: an error, no terminal, a display, nobody saw it.
  const ProgramEndFacts menu{.exit_status = 1,
                             .told = "Input past end of file (namn.dat)",
                             .error_is_terminal = false,
                             .desktop = true,
                             .answered_in_window = false,
                             .end_signal = false};
  struct Case {
    const char* name;
    ProgramEndFacts end;
    std::string dialog;
  };
  // Changes a copy, so menu stays as it was and no case carries over into the next.
  const auto with = [&menu](auto change) {
    ProgramEndFacts end = menu;
    change(end);
    return end;
  };
  // The wrong command line alone changes two facts and still shows its message: a status of 2
  // counts as an error just as 1 does.
  const Case cases[] = {
      {"the menu's run", menu, "Input past end of file (namn.dat)"},
      {"a wrong command line",
       with([](ProgramEndFacts& e) { e.exit_status = 2, e.told = "unknown option --bogus"; }),
       "unknown option --bogus"},
      {"a status of 0", with([](ProgramEndFacts& e) { e.exit_status = 0; }), ""},
      {"no message", with([](ProgramEndFacts& e) { e.told = ""; }), ""},
      {"standard error is a terminal", with([](ProgramEndFacts& e) { e.error_is_terminal = true; }),
       ""},
      {"no display", with([](ProgramEndFacts& e) { e.desktop = false; }), ""},
      {"answered in the window", with([](ProgramEndFacts& e) { e.answered_in_window = true; }), ""},
      {"ended by a signal", with([](ProgramEndFacts& e) { e.end_signal = true; }), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorDialogText(c.end), c.dialog);
  }
}

}  // namespace
}  // namespace ormen
