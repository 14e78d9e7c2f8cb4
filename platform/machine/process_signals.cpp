#include "platform/machine/process_signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace ormen {

namespace {

// Written by the handlers, read by the game's thread: the only state a
// signal handler may safely touch.
volatile std::sig_atomic_t end_signal_came = 0;
volatile std::sig_atomic_t continue_signal_came = 0;

void NoteEndSignal(int) { end_signal_came = 1; }
void NoteContinueSignal(int) { continue_signal_came = 1; }

void Handle(int signal_number, void (*handler)(int)) {
  struct sigaction current {};
  if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Calls the signal interrupts go on where they can (reads, writes).
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void WatchProcessSignals() {
  Handle(SIGINT, NoteEndSignal);
  Handle(SIGTERM, NoteEndSignal);
  Handle(SIGHUP, NoteEndSignal);
  Handle(SIGCONT, NoteContinueSignal);
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void LetEndSignalsEnd() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == NoteEndSignal)
      std::signal(signal_number, SIG_DFL);
  }
}

bool EndSignalCame() { return end_signal_came != 0; }

bool TakeContinueSignal() {
  if (continue_signal_came == 0) return false;
  continue_signal_came = 0;
  return true;
}

}  // namespace ormen
