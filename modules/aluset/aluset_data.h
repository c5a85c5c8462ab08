#pragma once
// ALUSET's globals: one record at offset 0 of the module's data segment.
#include <cstdint>

#include "framework/data_segment.h"
#include "framework/module_contract.h"
#include "framework/msg_handler.h"
#include "strings/ilsmin.h"

namespace vt::aluset {

constexpr int16_t kLanguageModule = 5;
constexpr int kTests = 10;
constexpr int16_t kKernelTicks = 182;

// A kernel driver of the table: tick count in, rate out.
using KernelFn = uint64_t(int16_t ticks);

#pragma pack(push, 1)
// A record of the table of tests, 16 bytes.
struct AlusetToc {
  TocFrame Frame;         // id, display name (string number, module 5)
  FarProc Kernel;         // KernelFn, or null
  uint16_t SecondNr;      // unit string, read only by the shell
  uint16_t SecondModule;
};
static_assert(sizeof(AlusetToc) == 16);

// The exported block, contiguous: "VtSig", funcaddr, NrOfTestsInGroup, TOC.
struct AlusetHeader {
  HeaderBlock Header;
  int16_t NrOfTestsInGroup;
  AlusetToc TOC[kTests];
};
#pragma pack(pop)
static_assert(sizeof(AlusetHeader) == 9 + 2 + 16 * kTests);

struct AlusetData {
  IlsGlobals ils;
  AlusetHeader Exported;
  char TestIds[kTests][16];

  uint64_t Result;  // FPUMILL writes all 64 bits of it
  uint64_t ResultTicks;  // the ticks Result rests on
  int16_t Step;
  int16_t CancelStep;
  int16_t CurrentTestNr;
  int16_t FirstTime;
  int16_t SpawnError;
  FarPtr ptrbuffer;
  char szTemp[128];
  char MsgTemp[128];
  MSG_HANDLER MsgHandler;

  // Integer mix spawn.
  char ChildName[13];
  FarPtr ChildArgv[3];
  char buf[10];
  FarPtr bufptrs;

  // FPUMILL spawn.
  FarPtr FloatArgv[6];
  char FloatName[12];     // "FPUMILL.EXE"
  char LaunchMarker[5];   // "1234"
  char LoopCount[5];      // "1024"
  char DataSegText[10];
  char ResultOffText[10];
  FarPtr EmuEnv[3];
  char NoCoprocessor[5];  // "87=N"

  // beghund's saved DOS time (hour:minute, second:hundredth) and month/day word.
  uint32_t HundStartTime;
  uint16_t HundStartDate;

  uint8_t flags[8192];
};
VT_ILS_GLOBALS_FIRST(AlusetData);

inline AlusetData& Globals() { return DataSegment<AlusetData>::Get(); }
inline FarPtr Far(const void* field) { return DataSegment<AlusetData>::Far(field); }

}  // namespace vt::aluset
