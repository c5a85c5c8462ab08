#pragma once

namespace vt::rundown {

// The result file's name for the next cycle: the file number (1, 2, 3, then 1 again) as
// the last two digits of "RUNDOWN.00n"; the number moves on.
void NextFileName();

// Writes the result file named by FileName through DOS: created (truncating), moved
// to its start, 365 lines of filemsgl characters of TitleTime, the time at the start
// of BoxRight and CR LF, closed (which commits it to the disk). False when any call
// fails or a write puts fewer bytes than it was given (a full disk); the file is
// closed then too.
bool WriteResultFile();

}  // namespace vt::rundown
