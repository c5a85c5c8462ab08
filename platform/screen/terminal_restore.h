#pragma once
#include <termios.h>

namespace vt::terminal_restore {

// What to put back on the terminal when the process ends while it has the terminal in
// another state: a signal (Ctrl-C, a kill, a crash) or exit(). The input mode is set
// back with tcsetattr, the output reset is written as it stands; both are done from a
// signal handler, so they are kept in static storage. After a signal was handled here,
// Restored() is true and nothing may draw any more until the terminal is taken again
// (SaveInputMode, SetOutputReset); fatal signals then go on to their default action,
// others to the handler that was there before (a shell that cancels a test on Ctrl-C).

//
// A stop from the terminal (Ctrl-Z, SIGTSTP) gives the terminal back the same way but
// keeps what was saved; when the program goes on in the foreground (SIGCONT) the
// terminal is taken again: the input mode `in_use`, the output's `resume` bytes, and
// Resumes() counts up so that a view draws its whole screen again. While stopped (or
// continued in the background) Suspended() is true and nothing may draw.

void SaveInputMode(int fd, const termios& mode, const termios& in_use);
void ClearInputMode();
// At most 127 bytes each.
void SetOutputReset(int fd, const char* bytes, const char* resume);
void ClearOutputReset();
// Puts back what was saved (async-signal-safe) and forgets it.
void RestoreNow();
bool Restored();
bool Suspended();
unsigned Resumes();

}  // namespace vt::terminal_restore
