#pragma once
#include <string>

namespace vt {

// The directory under $TMPDIR (or /tmp) that holds a machine owner's scratch drives.
// The owner holds an flock on its ".owner" file for as long as it lives; a directory
// whose ".owner" nobody holds is left by an owner that died and is swept when the
// next one starts. Directories without ".owner" are not ours and are left alone.
class ScratchRoot {
 public:
  // Sweeps the orphans, then makes and locks a new directory; throws when it cannot.
  ScratchRoot();
  // Removes the directory and everything in it.
  ~ScratchRoot();
  ScratchRoot(const ScratchRoot&) = delete;
  ScratchRoot& operator=(const ScratchRoot&) = delete;

  const std::string& path() const { return path_; }
  // Removes the directory now (the owner's emergency exit); the destructor then has
  // nothing left to do.
  void Remove();

  // Removes every "vantor-*" directory under `parent` whose owner is gone.
  static void SweepOrphans(const std::string& parent);

 private:
  std::string path_;
  int owner_fd_ = -1;
};

}  // namespace vt
