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
// Video BIOS fields.
constexpr uint32_t kVideoPageSize = 0x44C;     // word: bytes of one display page
constexpr uint32_t kVideoPageStart = 0x44E;    // word: offset of the active page
constexpr uint32_t kCursorPositions = 0x450;   // 8 words: column low, row high, per page
constexpr uint32_t kCursorShape = 0x460;       // word: end line low, start line high
constexpr uint32_t kActivePage = 0x462;        // byte
constexpr uint32_t kCrtcBase = 0x463;          // word: 3B4h or 3D4h
constexpr uint32_t kModeControl = 0x465;       // byte
constexpr uint32_t kCharHeight = 0x485;        // word: lines of a character cell
constexpr uint32_t kEgaInfo = 0x487;           // byte: bit 1 monochrome, bit 7 memory kept at mode set
constexpr uint32_t kEgaSwitches = 0x488;       // byte

}  // namespace vt::bda
