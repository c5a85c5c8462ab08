#pragma once
#include <cstdint>
#include <cstring>

#include "framework/msg_handler.h"
#include "platform/memory/far_ptr.h"

namespace vt {

#pragma pack(push, 1)

// The exported header block: "VtSig" and the far address of ProcessMessage.
struct HeaderBlock {
  char ID[5];
  FarProc funcaddr;
};
static_assert(sizeof(HeaderBlock) == 9);

constexpr char kSignature[5] = {'V', 't', 'S', 'i', 'g'};

// The common start of a table-of-tests record (all modules but the disk throughput
// module): the id, then the display name's string number and language module.
struct TocFrame {
  FarPtr Id;
  uint16_t NameNr;
  uint16_t NameModule;
};
static_assert(sizeof(TocFrame) == 8);

// Parameter dialog records.
struct DLG_HEADER {
  FarPtr Title;
  FarPtr Message;
  FarPtr OkText;
  FarPtr CancelText;
  FarPtr Spare;
  uint16_t Place[4];
};
static_assert(sizeof(DLG_HEADER) == 28);

struct DLG_FIELD {
  enum : uint16_t { kDriveLetter = 1, kNumber16 = 3, kNumber8 = 8 };
  enum : uint16_t { kDigits = 1, kLetter = 2 };
  uint16_t ValueType;
  uint16_t Zero0;
  uint16_t LabelCol;
  uint16_t LabelRow;
  FarPtr Label;
  uint16_t Zero1;
  uint16_t InputKind;
  uint16_t EditCol;
  uint16_t EditRow;
  uint16_t Fixed3;
  uint16_t Fixed1;
  uint16_t Zero2;
  uint16_t Zero3;
  FarPtr Value;
  uint8_t Zero4[6];
};
static_assert(sizeof(DLG_FIELD) == 38);

struct DLG_BLOCK {
  FarPtr Hdr;
  uint16_t NumFields;
  FarPtr Fields;
};
static_assert(sizeof(DLG_BLOCK) == 10);

#pragma pack(pop)

// Segments the loader fixes up in a module's initialised data, as an EXE loader does.
struct ImageFixups {
  uint16_t data_segment;
  uint16_t code_segment;
  FarProc entry;  // ProcessMessage, registered in the module's code segment
};

// One line of a module's test list, read from its laid-out image without running it
// (the shell's own catalogue for `list`, names and units).
struct CatalogEntry {
  char id[16];
  uint32_t name_string;  // module << 16 | number
  uint32_t unit_string;  // 0 when the item has no unit
  bool is_test;          // false: a result item reported by a test
  uint16_t divisor;      // plain value = value / divisor (0 or 1: the value as it is)
  // Ticks the test's timed loops run at least with its default parameters, before any
  // quick scaling; 0 for a test that times a fixed amount of work or none.
  uint32_t min_ticks;
};

// What a module's shared object exports through vt_module_image().
struct ModuleImage {
  static constexpr uint32_t kAbi = 2;
  uint32_t abi;
  const char* group;           // "ALUSET"
  int16_t language_module;     // module of the language file
  uint16_t data_size;          // bytes of the data segment
  MsgSendFn* entry;            // ProcessMessage
  // Writes the initialised data segment (its own segments fixed up) into dst.
  void (*lay_out)(uint8_t* dst, const ImageFixups& fixups);
  // Lists the tests and result items of a laid-out data segment.
  uint16_t (*catalog)(const uint8_t* data, CatalogEntry* out, uint16_t max);
};

using ModuleImageFn = const ModuleImage*();
constexpr const char* kModuleImageSymbol = "vt_module_image";

}  // namespace vt

// Exports a module's image from its shared object.
#define VT_EXPORT_MODULE_IMAGE(image) \
  extern "C" __attribute__((visibility("default"))) const vt::ModuleImage* vt_module_image() { return &(image); }
