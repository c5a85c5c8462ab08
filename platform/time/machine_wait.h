#pragma once
#include <cstdint>

namespace vt::machine_wait {

// The waits of the machine on the real clock (a modelled seek, the run time's delay, the
// BIOS waiting for a key) end at a cancel: the user asked to stop the running test, and a
// wait of seconds must not hold that up. A cancel lasts until Resume, so every wait after
// it ends at once too.

// Ends every wait of this process now and until Resume. Safe in a signal handler.
void Cancel();
// The next test waits again.
void Resume();
bool Cancelled();
// Sleeps until `deadline_ns` on CLOCK_MONOTONIC; false when a cancel ended the wait (or
// was there before it).
bool SleepUntil(int64_t deadline_ns);

}  // namespace vt::machine_wait
