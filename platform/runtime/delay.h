#pragma once
#include <cstdint>

namespace vt::rt {

// The run time's delay: waits `milliseconds` of machine time. On the real clock the
// program sleeps while the machine's timer goes on; on a virtual clock waiting is what
// moves time, so the clock is advanced by that much at once. A cancel of the running
// test ends the wait early (machine_wait).
void Delay(uint32_t milliseconds);

}  // namespace vt::rt
