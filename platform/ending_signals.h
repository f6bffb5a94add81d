// What every way out of a program must undo, in one list, and the one handler of the signals
// that end a program, which runs the list before the program ends by the signal:
//   1. the temporary files of the replacements in progress go (the old files stay as they were:
//      a report, a work file's draft, a new version of a user's file);
//   2. the terminal is put back, when a session owns it: the restore sequence written, the
//      alternate screen left where this program ends the chain, the chain's settings restored
//      (the screen model itself stays with the chain, in its memory file).
// A normal end and a fatal error undo the same through their own steps (the frame closes the
// files, the session restores the terminal); the handler is for the ways out that skip them.
#pragma once

#include <signal.h>

namespace kiv {

// Signals that end the program from outside: Ctrl-C, kill, a hang-up, Ctrl-\.
inline constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Signals of a fault, re-raised after the list has run so that the program still dies of them.
inline constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Installs the one handler for the ending and crash signals: it runs undoOnTheWayOut() and ends
// the program by the signal as the handler before it would have (normally the default). A second
// call changes nothing, so the parts that need it may each ask for it, in any order. A signal the
// program was started to ignore (nohup, a background job) stays ignored.
void handleEndingSignals();
// The terminal's entry in the list: puts the terminal back, async-signal-safe; nullptr for none.
void setTerminalRestore(void (*restore)() noexcept);
// Runs the list, in its order. Async-signal-safe.
void undoOnTheWayOut() noexcept;

}  // namespace kiv
