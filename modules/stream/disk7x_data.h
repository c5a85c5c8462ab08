#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/data_segment.h"
#include "framework/module_contract.h"
#include "framework/msg_handler.h"
#include "modules/stream/diskbuff.h"
#include "modules/stream/module_statics.h"
#include "strings/ilsmin.h"

namespace vt::stream {

constexpr int16_t kLanguageModule = 8;
// Text `number` of STREAM's module of the language file.
constexpr uint32_t Str(uint16_t number) { return uint32_t(kLanguageModule) << 16 | number; }
constexpr int kRecords = 147;
constexpr int kRecordsPerTest = 21;
constexpr int kTests = 7;
constexpr int kPasses = 4;
// File sizes of the seven tests in 8192-byte units, and the record lengths of the passes.
constexpr uint32_t kFileUnits[kTests] = {4096, 2048, 1024, 512, 256, 128, 32};
constexpr uint16_t kRecordLengths[kPasses] = {200, 512, 2048, 4096};
constexpr uint16_t kUnitBytes = 8192;
constexpr uint16_t kReadBufferBytes = 4096;
constexpr uint16_t kWriteBufferBytes = 32768;
constexpr uint32_t kLeastFreeBytes = 262144;
constexpr int16_t kMaxReps = 10;
constexpr int16_t kDefaultReps = 1;
constexpr char kScratchName[] = "X:\\STREAM.TST";

#pragma pack(push, 1)

// A record of the table of tests.
struct TOCRecord {
  enum : uint16_t { kTest = 0, kPass = 1, kResultItem = 2 };
  FarPtr TestId;
  uint16_t Kind;
  uint16_t SeqNr;
  uint16_t IsTest;
  uint32_t NameStr;
  char Format;
  uint32_t UnitsStr;
  uint16_t Decimals;
  uint16_t One;
  uint32_t Zero;
};
static_assert(sizeof(TOCRecord) == 27);

// The table, the header block and its two neighbours, in this order.
struct ExportedBlock {
  TOCRecord TOCRec[kRecords];
  HeaderBlock Header;  // ID "VtSig", funcaddr
  uint32_t DiskSpaceNeeded;
  uint32_t avail;
};
static_assert(offsetof(ExportedBlock, Header) == kRecords * 27);
static_assert(offsetof(ExportedBlock, DiskSpaceNeeded) == offsetof(ExportedBlock, Header) + 9);

// The shell's critical-error record, as the module reads it.
struct CritErrRec {
  int16_t Flag;
  int16_t Code;
};

#pragma pack(pop)

// The two values the dialog edits in place (Reps on an even address).
struct StreamParams {
  char Drive;
  int16_t Reps;
};
static_assert(offsetof(StreamParams, Reps) == 2);

// The module's globals: one record at offset 0 of its data segment.
struct StreamData {
  IlsGlobals ils;
  ExportedBlock Exported;
  char TestIds[kRecords][16];
  int16_t FirstTime;
  int16_t CurrentTestNr;
  int16_t Step;
  int16_t StepRec;
  int16_t CancelStep;
  StreamParams Params;
  int16_t PromptForParams;
  int16_t ParamsOK;
  int16_t ForceAbort;
  int16_t FileCreated;
  FarPtr filename;
  char FileNameText[sizeof(kScratchName)];
  int16_t Stream;  // -1 while the scratch file is not open
  int16_t MemReqBufferNr;
  FarPtr ReadBuffer;
  FarPtr WriteBuffer;
  int16_t CurrentRep;
  // Sums over the repetitions in 64 bits: ten fast timings overflow 32.
  uint64_t DiskResults[4];  // [0] sequential write, [1] sequential read, [2] random write, [3] random read
  uint64_t DiskTicks[4];    // the ticks of those timings summed, in the same order
  uint64_t TestResult;
  uint64_t PassScore[kPasses];
  FarPtr CRITERR;
  char MessageField[41];
  char MsgTemp[128];
  char szTemp[128];
  char Repetitions[41];
  char Ok[7];
  char Cancel[21];
  char StreamTitle[41];
  char DriveLetter[41];
  DLG_HEADER dlgHdr;
  DLG_FIELD dlgFld[2];
  DLG_BLOCK dbi;
  MSG_HANDLER MsgHandler;
  StreamStatics statics;
  DiskBuffer DBuff;
};
VT_ILS_GLOBALS_FIRST(StreamData);
static_assert(sizeof(StreamData) <= 0xFFF0);

// The globals of the running module (its data segment).
inline StreamData& Globals() { return DataSegment<StreamData>::Get(); }

// The initialised data segment, with its own segments fixed up.
StreamData MakeImage(const ImageFixups& fixups);

}  // namespace vt::stream
