#pragma once
#include <cstdint>

#include "framework/msg_handler.h"

namespace vt {

#pragma pack(push, 1)
// The shell's critical-error record: Flag nonzero after a DOS critical error (the
// shell's INT 24h handler sets it, modules clear it), Code the error code 0..15.
struct CritErrRec {
  int16_t Flag;
  int16_t Code;
};

// The shell's configuration record; the display adapter word is at offset 4.
struct SysConfig {
  enum : uint16_t { kVga = 9, kMonochrome = 5, kEga = 4, kCga = 2 };
  uint16_t Version;
  uint16_t Machine;
  uint16_t Display;
  uint16_t Reserved;
};
static_assert(sizeof(SysConfig) == 8);

// The shell's data segment.
struct ShellData {
  MSG_HANDLER Endpoint;
  CritErrRec CritErr;
  SysConfig Config;
};
#pragma pack(pop)

}  // namespace vt
