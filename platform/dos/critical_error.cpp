#include "platform/dos/critical_error.h"

#include <cctype>
#include <filesystem>

#include "platform/dos/drive_map.h"
#include "platform/machine.h"

namespace vt::critical_error {
namespace {

constexpr uint8_t kFailAllowed = 0x08, kRetryAllowed = 0x10, kIgnoreAllowed = 0x20;

void DefaultHandler(Regs& r) { r.set_al(uint8_t(Action::kFail)); }

}  // namespace

Action Raise(Machine& machine, uint8_t drive, uint8_t code, Area area, bool writing) {
  Regs r;
  r.set_ah(uint8_t(kFailAllowed | kRetryAllowed | kIgnoreAllowed | uint8_t(area) << 1 | (writing ? 1 : 0)));
  r.set_al(drive);
  r.di = code;
  machine.Int(0x24, r);
  const uint8_t answer = r.al();
  return answer <= uint8_t(Action::kFail) ? Action(answer) : Action::kFail;
}

bool DriveReady(Machine& machine, char letter) {
  const auto dir = machine.drives().Directory(letter);
  if (!dir) return false;
  const uint8_t drive = uint8_t(std::toupper(uint8_t(letter)) - 'A');
  for (;;) {
    std::error_code ec;
    if (std::filesystem::is_directory(*dir, ec)) return true;
    // A missing directory cannot be ignored: only a retry goes on.
    if (Raise(machine, drive, kDriveNotReady, Area::kDirectory, false) != Action::kRetry) return false;
  }
}

void InstallDefaultHandler(Machine& machine) { machine.SetBuiltinHandler(0x24, DefaultHandler); }

}  // namespace vt::critical_error
