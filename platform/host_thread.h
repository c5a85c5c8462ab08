#pragma once
#include <initializer_list>

namespace vt {

// For a helper thread that does not use the program's files (the timer, the terminal
// view and keyboard, the shell's signal watcher): gives up its share of the process's
// descriptor table, keeping only the standard streams and the descriptors in `keep`.
// While a second thread shares the table, the kernel takes a reference and the
// position lock of the file on every read, write and seek of the program's thread;
// with the table its own again, those calls cost what they cost a single-threaded
// program. The thread may still open files of its own by name. It also blocks the
// asynchronous signals, so that their handlers, which may use the program's
// descriptors, run on a thread that has them.
void LeaveDescriptorTable(std::initializer_list<int> keep = {});

}  // namespace vt
