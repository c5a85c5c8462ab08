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

void SaveInputMode(int fd, const termios& mode);
void ClearInputMode();
// At most 127 bytes.
void SetOutputReset(int fd, const char* bytes);
void ClearOutputReset();
// Puts back what was saved (async-signal-safe) and forgets it.
void RestoreNow();
bool Restored();

}  // namespace vt::terminal_restore
