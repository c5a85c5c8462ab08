#pragma once
// SEEKER's globals: one record at offset 0 of the module's data segment.
#include <cstdint>

#include "framework/data_segment.h"
#include "framework/module_contract.h"
#include "framework/msg_handler.h"
#include "platform/dos/dos_absolute_disk.h"
#include "strings/ilsmin.h"

namespace vt::seeker {

constexpr int16_t kLanguageModule = 7;
constexpr int kTests = 3;
constexpr int kOperations = 1000;  // per timed pass, and entries of the position table
constexpr int16_t kMaxReps = 10;
constexpr uint16_t kSectorBytes = 512;

constexpr uint32_t Str(uint16_t number) { return StringId(kLanguageModule, number); }

// SEEKER's texts in its module of the language file.
namespace text {
constexpr uint32_t kPositionReplaced = Str(8);
constexpr uint32_t kSeekDialogTitle = Str(9);
constexpr uint32_t kDosAccessDialogTitle = Str(10);
constexpr uint32_t kDiskNumberLabel = Str(11);
constexpr uint32_t kRepetitionsLabel = Str(12);
constexpr uint32_t kDriveLetterLabel = Str(13);
constexpr uint32_t kPreparing = Str(14);
constexpr uint32_t kPassOf = Str(15);
constexpr uint32_t kCancelling = Str(16);
constexpr uint32_t kNoDiskParameters = Str(17);
constexpr uint32_t kOneHardDiskOnly = Str(18);
constexpr uint32_t kChooseHardDisk = Str(19);
constexpr uint32_t kChooseRepetitions = Str(20);
constexpr uint32_t kNotADosDrive = Str(21);
constexpr uint32_t kSeekError = Str(23);
constexpr uint32_t kCannotReadDriveParameters = Str(24);
constexpr uint32_t kCriticalError = Str(25);
constexpr uint32_t kReadError = Str(26);
}  // namespace text

#pragma pack(push, 1)
// A record of the table of tests, 12 bytes: id, name, second string (the unit).
struct SeekerToc {
  TocFrame Frame;
  uint16_t SecondNr;
  uint16_t SecondModule;
};
static_assert(sizeof(SeekerToc) == 12);

// The exported block, contiguous: "VtSig", funcaddr, NrOfTestsInGroup, TOC.
struct SeekerHeader {
  HeaderBlock Header;
  int16_t NrOfTestsInGroup;
  SeekerToc TOC[kTests];
};
static_assert(sizeof(SeekerHeader) == 9 + 2 + 12 * kTests);

// The values the dialogs edit in place.
struct SeekerParams {
  char Drive;    // DOS drive letter of the DOS access test
  int8_t Disk;   // 1-based BIOS hard disk of the seek tests
  int16_t Reps;  // repetitions of every test
};
static_assert(sizeof(SeekerParams) == 4);

// The shell's critical-error record, as the module reads it.
struct CritErrRec {
  int16_t Flag;
  int16_t Code;
};

// The DOS drive under test.
struct DiskInfo {
  uint16_t TotalSectors;  // low 16 bits of sectors per cluster x clusters
  uint16_t SectorSize;
  int16_t SectorBits;     // 16 or 32: the absolute-read form the drive needs
};
#pragma pack(pop)

struct SeekerData {
  IlsGlobals ils;
  SeekerHeader Exported;
  char TestIds[kTests][16];

  int16_t FirstTime;
  int16_t Step;
  int16_t CancelStep;
  int16_t CurrentTestNr;
  int16_t CurrentRep;
  int32_t Result;       // the last pass's value, or its failure code
  uint64_t TempResult;  // sum of the pass values; after the last, the average
  uint32_t PassTicks;   // ticks of the last timed pass
  uint64_t TicksTimed;  // ticks of the passes summed, behind the average
  int16_t ParamsOK;
  int16_t PromptForBiosParams;
  int16_t PromptForDosParams;
  SeekerParams Params;
  int16_t MaxDrives;
  DiskInfo di;
  uint16_t DiskErrorNr;
  FarPtr RandBuffer;  // the position table, kOperations 16-bit entries
  FarPtr ReadBuffer;  // one sector
  int16_t MemReqBufferNr;
  FarPtr CRITERR;
  uint32_t CritErrStrings[16];

  char szTemp[128];
  char MsgTemp[128];
  char MessageField[41];
  // Dialog labels: one character more than the count copied.
  char Repetitions[31];
  char Ok[7];
  char Cancel[21];
  char BiosParms[41];
  char DriveLetter[31];
  char DiskNum[31];
  char DiskParms[41];
  DLG_HEADER dlgHdr;
  DLG_HEADER dlgHdr2;
  DLG_FIELD dlgFld[2];
  DLG_FIELD dlgFld2[2];
  DLG_BLOCK dbi;
  MSG_HANDLER MsgHandler;

  // The kernels' state: the random seek test's drive and highest cylinder, the seek
  // service's buffer, the large-disk read packet, the device-parameter block.
  uint8_t SeekDrive;
  uint16_t MaxCyl;
  uint8_t ScratchBuffer[kSectorBytes];
  AbsoluteReadPacket ReadPacket;
  DeviceParameters DevParams;
};
VT_ILS_GLOBALS_FIRST(SeekerData);

inline SeekerData& Globals() { return DataSegment<SeekerData>::Get(); }
inline FarPtr Far(const void* field) { return DataSegment<SeekerData>::Far(field); }

}  // namespace vt::seeker
