#pragma once
// MEMTIM's routines: the test steps (ttest), configuration discovery (memtype, vdisk,
// vid), ranges and timing (extsup), the XMS layer (memxms) and the kernels (timem).
#include <cstdint>

#include "framework/msg_handler.h"
#include "modules/memtim/memtim_data.h"

namespace vt::memtim {

// ttest
void ProcessMessage(FarPtr in, FarPtr reply_ptr);
void RunTest(MSG_HANDLER& h);
void SetMemory(MSG_HANDLER& h);
void CancelTest(MSG_HANDLER& h);
void AllocMem(MSG_HANDLER& h, FarPtr* p, uint16_t bytes);
void FreeMem(MSG_HANDLER& h, FarPtr* p);
void DoExtendedTiming(MSG_HANDLER& h);
void DoGraphicTiming(MSG_HANDLER& h);
void DoBIOSTiming(MSG_HANDLER& h);
void DoTextVideoTiming(MSG_HANDLER& h);
void DoConventionalTiming(MSG_HANDLER& h);

// memtype, vdisk, vid
void Memtype_init();
uint16_t cpuid();
uint8_t read_cmos(uint8_t reg);
uint32_t BIOSGetExtMemSize();
uint16_t VDISK_INIT();
uint16_t VDISK_PRESENT();
uint32_t VDISK_FIRSTFREEBYTE();
uint32_t VDISK_CHECKBOOTBLOCK();
uint16_t INT15_MEMMOVE(FarPtr table, uint16_t bytes);
uint32_t C_SEG2LIN(uint16_t offset, uint16_t segment);
void VIDEOID(uint8_t* record);
FarPtr GetVidPtr(bool text, uint32_t* count);

// extsup
void CalculateRWRanges();
void resetRWRanges();
uint32_t TGTimeMemory(uint16_t kind, uint16_t width, uint16_t read, uint64_t* rate);
uint32_t TimeConventional(TimeReq& req);
uint32_t DoFullReadTests(TimeReq& req);
uint32_t DoFullWriteTests(TimeReq& req);
uint32_t DoXMSWriteTests(TimeReq& req, XMSLockEntry* table, uint16_t n);
uint32_t fnReadTest(TimeReq& req, uint16_t* results);
uint32_t fnWriteTest(TimeReq& req, uint16_t* results, uint16_t pattern);
// The sum of the first `blocks` timings, FFFFh entries left out.
uint32_t sumtimings(const uint16_t* results, uint32_t blocks);
// KB per second of `blocks` blocks that took `sum` timer counts: 488782816 x 10 x
// blocks / sum / 1024 in 64 bits (a short interval over many blocks passes 32 bits); 0
// for a sum of 0.
uint64_t averagetimings(uint64_t sum, uint32_t blocks);
uint32_t maperr(uint16_t code);
// Memory above 1 MiB to time: an 80286 or later (processor code 6 and up) whose CMOS or
// BIOS reports some.
bool HasExtendedMemory();
uint16_t XMS_largestfree();
uint16_t XMS_alloclock(XMSLockEntry& entry);
uint16_t XMS_loadlocktable(XMSLockEntry* table);
uint16_t XMS_unloadlocktable(XMSLockEntry* table, uint16_t n);

// memxms
uint16_t XMS_PRESENT();
uint16_t XMS_VERSION(uint16_t* version, uint16_t* revision, uint16_t* hma);
uint16_t XMS_ALLOCHMA(uint16_t bytes);
uint16_t XMS_FREEHMA();
uint16_t XMS_GLOBALENABLEA20();
uint16_t XMS_GLOBALDISABLEA20();
uint16_t XMS_LOCALENABLEA20();
uint16_t XMS_LOCALDISABLEA20();
uint16_t XMS_QUERYA20(uint16_t* state);
uint16_t XMS_QUERYFREE(uint16_t* total, uint16_t* largest, uint16_t* hma);
uint16_t XMS_ALLOCEXTMEM(uint16_t kb, uint16_t* handle);
uint16_t XMS_FREEEXTMEM(uint16_t handle);
uint16_t XMS_MOVEMEM(FarPtr move_record);
uint32_t XMS_LOCK(uint16_t handle);
uint16_t XMS_UNLOCK(uint16_t handle);
uint16_t XMS_GETHANDLEINFO(uint16_t handle, uint16_t* locks, uint16_t* free_handles, uint16_t* kb);
uint16_t XMS_REALLOC(uint16_t handle, uint16_t kb);
uint16_t XMS_ALLOCUMB(uint16_t paragraphs, uint16_t* segment, uint16_t* size);
uint16_t XMS_FREEUMB(uint16_t segment);
uint16_t XMS_NUMHANDLES(uint16_t* count);
uint16_t XMS_GETFREEHANDLES(uint16_t* count);
uint16_t XMS_UMBAVAIL(uint16_t* total, uint16_t* largest);
uint16_t XMS_ERR();

// A delay of `turns` empty loop turns, as the kernels wait on the hardware.
inline void LoopTurns(int turns) {
  for (int i = 0; i < turns; ++i) asm volatile("" ::: "memory");
}

// timem
uint16_t conv_timemem(FarPtr memory, uint32_t count, uint16_t* results, uint16_t flags, uint16_t pattern);
uint16_t timemem(uint32_t linear, uint32_t count, uint16_t* results, uint16_t flags, uint16_t pattern);
void lowlevelinit(uint16_t processor_code);
uint16_t TIMER0_READ();

}  // namespace vt::memtim

namespace vt {
class CodeTable;
namespace memtim {
// timem: the 32 gates of the image, 80286 trap gates to the kernel's exception handler
// (in the code segment current in `code`).
void InitialGates(GateDescriptor* gates, CodeTable& code);
}  // namespace memtim
}  // namespace vt

namespace vt::memtim {
// The lock table of `n` entries in the lent block at p, checked against the machine.
XMSLockEntry* LockTable(FarPtr p, uint16_t n);
}  // namespace vt::memtim
