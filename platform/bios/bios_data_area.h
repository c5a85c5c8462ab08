#pragma once
#include <cstdint>

namespace vt::bda {

// Linear addresses of the BIOS data area fields the platform keeps.
constexpr uint32_t kEquipment = 0x410;      // word: bit 1 coprocessor, bits 4-5 video
constexpr uint32_t kMemorySizeKb = 0x413;   // word: conventional memory in KB
constexpr uint32_t kVideoMode = 0x449;      // byte
constexpr uint32_t kVideoColumns = 0x44A;   // word
constexpr uint32_t kResetVector = 0x467;    // far pointer: return address after a reset
constexpr uint32_t kTickCount = 0x46C;      // dword, 4-aligned, written atomically
constexpr uint32_t kMidnightFlag = 0x470;   // byte
constexpr uint32_t kVideoRows = 0x484;      // byte: rows - 1

}  // namespace vt::bda
