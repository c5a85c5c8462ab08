#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ownership/directory_lock.h"
#include "platform/ownership/scratch_root.h"
#include "platform/profile/machine_profile.h"

namespace vt {

// What the owner of a machine holds on the host: the scratch directory of the drives
// without a path, and a lock on every drive directory, so that a second run on the
// same directory is refused instead of sharing its files.
class MachineOwnership {
 public:
  // Gives every drive without a path a directory in a new scratch root and locks
  // every drive directory; throws std::runtime_error naming a directory that is in
  // use or missing.
  explicit MachineOwnership(std::vector<DriveSpec>& drives);
  ~MachineOwnership();

  const std::string& scratch_root() const;

  // The emergency exit of the owner (a signal that ends it): removes the scratch
  // directory of the machine this process owns, if any.
  static void RemoveScratchNow();

 private:
  std::unique_ptr<ScratchRoot> scratch_;
  std::vector<std::unique_ptr<DirectoryLock>> locks_;
};

// A child attached to its parent's machine ends when the parent ends: SIGKILL when
// the thread that started it is gone, and at once when it is gone already. The
// parent's pid comes from kParentPidVariable; without it nothing is done.
void EndWithParent();
constexpr const char* kParentPidVariable = "VT_PARENT_PID";

}  // namespace vt
