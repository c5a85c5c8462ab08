#include "platform/profile/fault_kinds.h"

#include <cctype>

namespace vt {
namespace {

// One line per kind; the service that counts it is named beside it.
constexpr const char* kFaultKinds[] = {
    "dos.XX",               // DosKernel::Dispatch: INT 21h function XXh fails with `code`
    "disk.read",            // handle reads: INT 24h, then the read fails
    "disk.write",           // handle writes: INT 24h, then the write fails
    "disk.commit",          // handle close of a written file: the commit fails, so the close
    "bios.13.08",           // INT 13h 08h: the drive-parameter call fails with status `code`
    "disk.seek",            // INT 13h 0Ch: the seek fails with status `code` (default 40h)
    "dos.25.read",          // INT 25h: the read fails with error word `code`
    "dos.25.crit",          // INT 25h: INT 24h with critical-error code `code`, then the read fails
    "memory.parity",        // port 61h: a parity check is latched (bit 7)
    "memory.channel_check", // port 61h: a channel check is latched (bit 6)
    "bios.block_move",      // INT 15h 87h: the block move fails (MEMTIM's look for a VDISK RAM disk)
    "bios.pm_switch",       // INT 15h 89h: the switch to protected mode fails
    "pm.exception",         // native protected mode: the kernel's access raises an exception
    "spawn",                // ProgramExec: a start a test asks for fails with status `code`
    "extender.biosseg",     // DosGetBiosSeg fails (in the protected-mode mix children)
    "extender.maprealseg",  // DosMapRealSeg fails (in the protected-mode mix children)
};

// Matches `kind` against `pattern`, where "XX" takes two hex digits in either case.
std::optional<std::string> Match(const std::string& pattern, const std::string& kind) {
  if (kind.size() != pattern.size()) return std::nullopt;
  std::string canonical = kind;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "XX") == 0) {
      for (size_t j = i; j < i + 2; ++j) {
        if (!std::isxdigit(uint8_t(kind[j]))) return std::nullopt;
        canonical[j] = char(std::toupper(uint8_t(kind[j])));
      }
      ++i;
    } else if (kind[i] != pattern[i]) {
      return std::nullopt;
    }
  }
  return canonical;
}

}  // namespace

std::optional<std::string> CanonicalFaultKind(const std::string& kind) {
  for (const char* pattern : kFaultKinds)
    if (auto canonical = Match(pattern, kind)) return canonical;
  return std::nullopt;
}

std::string KnownFaultKinds() {
  std::string list;
  for (const char* pattern : kFaultKinds) list += (list.empty() ? "" : ", ") + std::string(pattern);
  return list;
}

}  // namespace vt
