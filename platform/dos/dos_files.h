#pragma once

namespace vt {

class DosKernel;
class Machine;

// DOS file services: the handle functions (3Ch..42h), free disk space (36h) and the
// built-in critical-error handler.
void InstallDosFiles(Machine& machine);
void InstallDosDiskFree(DosKernel& dos);

}  // namespace vt
