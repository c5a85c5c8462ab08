#pragma once
// MEMTIM's globals: one record at offset 0 of the module's data segment.
#include <cstdint>

#include "framework/data_segment.h"
#include "framework/module_contract.h"
#include "framework/msg_handler.h"
#include "platform/cpu/descriptor.h"
#include "strings/ilsmin.h"

namespace vt::memtim {

constexpr int16_t kLanguageModule = 11;
constexpr int kRecords = 35;
constexpr int16_t kWorkingTests = 23;
constexpr int kTimings = 256;
constexpr uint32_t kBlockBytes = 4096;

constexpr uint32_t StringOf(uint16_t n) { return StringId(kLanguageModule, n); }
// Strings that say a test does not apply to this machine: 32-bit accesses below the
// 80386, no video memory for the adapter, no extended memory.
constexpr uint16_t kNeeds386 = 47;
constexpr uint16_t kNoVideoMemory = 49;
constexpr uint16_t kNoExtendedMemory = 55;
constexpr uint16_t kNoBlockInRange = 57;  // a range whose end is not above its start

#pragma pack(push, 1)
// A record of the table of tests, 18 bytes.
struct TocRecord {
  FarPtr TestId;
  uint32_t NameStr;
  uint16_t Spare;
  uint32_t UnitsStr;
  uint16_t Width;     // 2 8-bit, 4 16-bit, 8 32-bit accesses
  uint16_t ReadTest;  // 1 read, 0 write
};
static_assert(sizeof(TocRecord) == 18);

// The exported block and the module data that follows it, in this order.
struct MemtimHeader {
  HeaderBlock Header;
  uint16_t xmsState;  // extended write test: 0 no lock table, 1 asking, 2 lent
  uint16_t initDone;
  int16_t NrOfTestsInGroup;
  TocRecord TOC[kRecords];
};

// The timing request the kernels read.
struct TimeReq {
  uint16_t Method;  // 1 linear address in protected mode, 2 real-mode far pointer
  uint16_t Flags;   // width flag OR 1 for a read test
  uint16_t Advance;
  uint32_t Count;
  uint32_t LinAddr;
  FarPtr Ptr;
  uint64_t Rate;  // KB per second
};

// One entry of the XMS lock table in the lent block.
struct XMSLockEntry {
  uint16_t Handle;
  uint32_t Base;
  uint16_t SizeKB;
};
static_assert(sizeof(XMSLockEntry) == 8);

// Trap gate of the kernel's interrupt table.
struct GateDescriptor {
  uint16_t Offset;
  uint16_t Selector;
  uint8_t Reserved;
  uint8_t Type;  // 87h 80286 trap gate, 8Fh 80386 trap gate
  uint16_t OffsetHigh;
};
static_assert(sizeof(GateDescriptor) == 8);

// 6-byte interrupt table register image.
struct TableRegister {
  uint16_t Limit;
  uint32_t Base;
};
#pragma pack(pop)

struct MemtimData {
  IlsGlobals ils;
  MemtimHeader Exported;
  char TestIds[kRecords][16];
  // 1 in the fast-return build: Memtype_init hands the processor code to lowlevelinit.
  uint16_t FastReturnBuild;

  // Test steps.
  int16_t FirstTimeFlag;
  int16_t Step;
  int16_t CancelStep;
  int16_t CurrentTestNr;
  uint32_t Result;
  char szTemp[128];
  char MsgTemp[128];
  FarPtr MemReqBufferPtr;
  FarPtr XMSlockP;
  uint16_t XMSislocked;
  uint16_t LockCapacity;  // entries the lent lock-table block holds
  FarPtr extptr1;
  uint16_t convsize;
  uint16_t usableEntries;
  uint64_t Rate;     // TGTimeMemory's output variable
  MSG_HANDLER MsgHandler;

  // Memory configuration.
  uint8_t processor;
  uint32_t lCMOSExt;
  uint32_t lBiosExtMem;
  uint16_t VDISK_here;
  uint32_t VDISK_endlinear1;
  uint32_t VDISK_endlinear2;
  uint16_t XMS_here;
  uint8_t VideoId[4];

  // Ranges.
  uint32_t lReadStart, lReadEnd, lWriteStart, lWriteEnd;
  uint32_t userReadStart, userReadEnd, userWriteStart, userWriteEnd;
  uint16_t bDoWrite;
  TimeReq Req;
  uint16_t nTimings[kTimings];
  uint32_t BlocksTimed;  // blocks of the last measurement
  uint16_t TooShort;     // 1: the last measurement's blocks summed to 0 timer counts
  uint64_t CountsTimed;  // the counter's steps the last measurement's blocks took together

  // XMS layer.
  FarProc XmsEntry;
  uint8_t xmserror;
  uint16_t XmsHandles;

  // Kernel: the "code segment" variables, then the data-segment ones.
  uint16_t SavedMasks;
  uint16_t ReturnRoutine;  // 0 reset return, 1 fast return
  TableRegister RealModeIdt;
  uint16_t KernelError;
  uint16_t Landed;
  uint16_t A20WasOn;
  cpu::SegmentDescriptor Gdt[9];
  GateDescriptor Gates[32];
  cpu::SegmentDescriptor MoveTable[6];  // the boot record's block move
  uint8_t BootRecord[64];
};
VT_ILS_GLOBALS_FIRST(MemtimData);

inline MemtimData& Globals() { return DataSegment<MemtimData>::Get(); }
inline FarPtr Far(const void* field) { return DataSegment<MemtimData>::Far(field); }

}  // namespace vt::memtim
