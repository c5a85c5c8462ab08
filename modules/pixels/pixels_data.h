#pragma once
// PIXELS's globals: one record at offset 0 of the module's data segment.
#include <cstdint>

#include "framework/data_segment.h"
#include "framework/module_contract.h"
#include "framework/msg_handler.h"
#include "strings/ilsmin.h"

namespace vt::pixels {

constexpr int16_t kLanguageModule = 9;
constexpr int kTests = 9;
constexpr int16_t kKernelTicks = 182;
// A plane buffer: one strip of all four planes, in units of 4 bytes.
constexpr uint32_t kPlaneBufferUnits = 9616;

#pragma pack(push, 1)
// A record of the table of tests, 14 bytes.
struct PixelsToc {
  TocFrame Frame;         // id, display name (string number, module 9)
  uint16_t Kind;          // 2 in every record
  uint16_t SecondNr;      // unit string 9:3, read only by the shell
  uint16_t SecondModule;
};
static_assert(sizeof(PixelsToc) == 14);

// The exported block, contiguous: "VtSig", funcaddr, NrOfTestsInGroup, TOC.
struct PixelsHeader {
  HeaderBlock Header;
  int16_t NrOfTestsInGroup;
  PixelsToc TOC[kTests];
};
#pragma pack(pop)
static_assert(sizeof(PixelsHeader) == 9 + 2 + 14 * kTests);

// Four far pointers, one region per plane of a saved strip.
using PlanePtrSet = FarPtr[4];

struct PixelsData {
  IlsGlobals ils;
  PixelsHeader Exported;
  char TestIds[kTests][16];

  // Step machines (test table and steps).
  int16_t Step;
  int16_t CancelStep;
  int16_t CurrentTestNr;
  int16_t FirstTime;
  int64_t Result;  // the kernel's value, or -1 when a plane buffer is missing
  // Why the running test cannot run on this machine (adapter mode, processor); empty
  // when it can.
  char AbsentReason[128];
  FarPtr SysConfig;
  int16_t isVGA;
  FarPtr PlaneBuffer1;
  FarPtr PlaneBuffer2;
  FarPtr PlaneBuffer3;
  int16_t BufferNr;
  FarPtr szTemp;
  char szTempx[128];
  char MsgTemp[128];
  MSG_HANDLER MsgHandler;

  // Kernels (vfills).
  uint8_t DisplayMode;
  uint8_t OldMode;
  uint32_t MaxCount;
  int32_t StartTicks;
  int32_t StopIt;
  int32_t Duration;
  FarPtr SetA[4];
  FarPtr SetB[4];
  FarPtr SetC[4];

  // Screen save and restore (grfsave).
  int16_t XPixels;
  int16_t YPixels;
  int16_t VideoPlaneSize;
  int16_t NumberGPlanes;
  int16_t PlaneCounter;
  int16_t PlanesSaved;
};
VT_ILS_GLOBALS_FIRST(PixelsData);

inline PixelsData& Globals() { return DataSegment<PixelsData>::Get(); }
inline FarPtr Far(const void* field) { return DataSegment<PixelsData>::Far(field); }

}  // namespace vt::pixels
