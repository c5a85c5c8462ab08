#pragma once

namespace vt::rt {

// Called first in main. Descriptors 0-2 that are closed are opened on /dev/null, so no
// pipe or file of the process takes their numbers (and output meant for the terminal
// never lands in one); SIGXFSZ is ignored, so a write or a size beyond the file size
// limit fails with EFBIG, which the caller reports, instead of ending the process.
void SettleProcessStart();

}  // namespace vt::rt
