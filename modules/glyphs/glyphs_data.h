#pragma once
// GLYPHS's globals: one record at offset 0 of the module's data segment.
#include <cstdint>

#include "framework/data_segment.h"
#include "framework/module_contract.h"
#include "framework/msg_handler.h"
#include "strings/ilsmin.h"

namespace vt::glyphs {

constexpr int16_t kLanguageModule = 10;
constexpr int kTests = 5;
constexpr int16_t kKernelTicks = 182;

// A kernel: its argument (start-row flag or move width) and the test length in ticks.
using KernelFn = uint32_t(int16_t argument, int16_t ticks);

#pragma pack(push, 1)
// A record of the table of tests, 14 bytes.
struct GlyphsToc {
  TocFrame Frame;       // id, display name (string number, module 10)
  uint16_t Fixed2;      // 2 in every record
  uint16_t SecondNr;    // 10:3, the unit
  uint16_t SecondModule;
};
static_assert(sizeof(GlyphsToc) == 14);

// The exported block, contiguous: "VtSig", funcaddr, NrOfTestsInGroup, TOC.
struct GlyphsHeader {
  HeaderBlock Header;
  int16_t NrOfTestsInGroup;
  GlyphsToc TOC[kTests];
};
#pragma pack(pop)
static_assert(sizeof(GlyphsHeader) == 9 + 2 + 14 * kTests);

struct GlyphsData {
  IlsGlobals ils;
  GlyphsHeader Exported;
  char TestIds[kTests][16];

  int16_t Step;
  int16_t CancelStep;
  int16_t CurrentTestNr;
  int16_t FirstTime;
  int64_t Result;  // the kernel's value, or -1 when the buffer is missing
  // Why the running test cannot run on this machine (adapter mode, processor); empty
  // when it can.
  char AbsentReason[128];
  FarPtr SysConfig;        // the shell's configuration record; Display at offset 4
  uint16_t MonoBuffer;     // B000h
  uint16_t ColorBuffer;    // B800h
  FarPtr TextBuffer;       // the lent block, used from its next paragraph
  int32_t StartTicks;
  int32_t StopTicks;
  int32_t Duration;
  uint32_t MaxCount;
  uint8_t OldMode;
  char szTemp[128];
  char MsgTemp[128];
  char LineBuffer[128];    // "%-80s" of the screen line
  alignas(4) MSG_HANDLER MsgHandler;
};
VT_ILS_GLOBALS_FIRST(GlyphsData);

inline GlyphsData& Globals() { return DataSegment<GlyphsData>::Get(); }
inline FarPtr Far(const void* field) { return DataSegment<GlyphsData>::Far(field); }

}  // namespace vt::glyphs
