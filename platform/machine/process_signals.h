// The signals a player's desktop sends the game: SIGINT (Ctrl+C), SIGTERM (a
// logout, `kill`) and SIGHUP (the terminal closed) ask for the orderly end
// that closing the window asks for; SIGCONT says the process was stopped
// (Ctrl+Z, a suspended session) and goes on, which pauses play as a lost
// focus does. The handlers only note what came; the display takes the notes
// at the end of each frame (platform/machine/display.h).
#pragma once

namespace ormen {

// Installs the handlers for the process: the window's display does when it
// is made, ormen-headless at its start (headless tests keep the default
// actions). A signal the program was started ignoring (SIGHUP under nohup,
// SIGINT in a shell's background job) stays ignored.
void WatchProcessSignals();

// A file size limit (`ulimit -f`) makes a write past it fail with EFBIG, as
// on a full disk, instead of SIGXFSZ killing the process with its result
// unsaved and nothing told: called first thing by ormen and ormen-headless.
void IgnoreFileSizeSignal();

// SIGINT, SIGTERM and SIGHUP end the process at once again, as by default
// (those started ignored stay ignored): for a wait that takes no frames.
void LetEndSignalsEnd();

// Whether a signal asking for the end came since the handlers were installed.
// It stays true: an end once asked for is not taken back.
bool EndSignalCame();

// Whether the process went on after a stop since the last call.
bool TakeContinueSignal();

}  // namespace ormen
