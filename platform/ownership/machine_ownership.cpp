#include "platform/ownership/machine_ownership.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace vt {
namespace {

std::atomic<ScratchRoot*> g_owned_scratch{nullptr};

}  // namespace

MachineOwnership::MachineOwnership(std::vector<DriveSpec>& drives) {
  for (auto& d : drives) {
    // A drive without a volume of its own gets a scratch volume in the scratch root.
    if (!scratch_ && (d.host_dir.empty() || d.volume.empty())) scratch_ = std::make_unique<ScratchRoot>();
    if (!d.host_dir.empty()) continue;
    d.host_dir = scratch_->path() + "/" + d.letter;
    std::filesystem::create_directories(d.host_dir);
  }
  std::vector<std::string> locked;
  for (const auto& d : drives) {
    // Two drives of one machine may share a directory.
    bool seen = false;
    for (const auto& dir : locked) seen |= dir == d.host_dir;
    if (seen) continue;
    locked.push_back(d.host_dir);
    std::string error;
    auto lock = DirectoryLock::Take(d.host_dir, &error);
    if (!lock) throw std::runtime_error(std::string("drive ") + d.letter + ": " + error);
    locks_.push_back(std::move(lock));
  }
  if (scratch_) g_owned_scratch = scratch_.get();
}

MachineOwnership::~MachineOwnership() {
  ScratchRoot* mine = scratch_.get();
  g_owned_scratch.compare_exchange_strong(mine, nullptr);
}

const std::string& MachineOwnership::scratch_root() const {
  static const std::string none;
  return scratch_ ? scratch_->path() : none;
}

void MachineOwnership::RemoveScratchNow() {
  if (ScratchRoot* s = g_owned_scratch.exchange(nullptr)) s->Remove();
}

void EndWithParent() {
  const char* text = std::getenv(kParentPidVariable);
  if (!text || !*text) return;
  char* end = nullptr;
  const long parent = std::strtol(text, &end, 10);
  if (*end != 0 || parent <= 1) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have ended before the line above.
  if (getppid() != pid_t(parent)) _exit(128 + SIGKILL);
}

}  // namespace vt
