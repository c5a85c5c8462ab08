#pragma once

namespace vt {

// For a helper thread of the platform that does no file I/O (the timer): gives up its
// share of the process's descriptor table, keeping only the standard streams. While
// a second thread shares the table, the kernel takes a reference and the position
// lock of the file on every read, write and seek of the program's thread; with the
// table its own again, those calls cost what they cost a single-threaded program.
// A thread that made this call must not open, use or close the program's files.
void LeaveDescriptorTable();

}  // namespace vt
