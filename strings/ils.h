#pragma once
// String objects. An ILS holds one language module's strings; it lives in machine
// memory with the fixed 108-byte layout below, because the shell lends its objects to
// the modules, which read the fields directly. Tables and pools are DOS memory blocks.
#include <cstddef>
#include <cstdint>

#include "platform/memory/far_ptr.h"
#include "strings/lng_format.h"

namespace vt {

class LanguageFile;

struct ILSBASE {
  int16_t ModuleNr;        // module held; -1 none
  uint16_t NumStrings;     // strings of that module
  uint32_t PoolSize;       // bytes of that module's strings
  FarPtr Offsets;          // NumStrings + 1 offset-table entries
  FarPtr ModuleStarts;     // the module table: owned by the module-0 object, shared
  FarPtr Pool;             // the module's strings
  FarPtr BasePool;         // module 0's strings
  uint32_t FirstOffset;    // pool offset of the module's first string
  FarPtr File;             // kept for the layout; the open file is the load's own
  LngHeader Header;        // copy of the file header (Country: see docs/strings.md)

  // Far pointer to string `id`; a number out of range gives string 0:0.
  FarPtr GetString(uint32_t id) const;
  // Scans "%p %p" into the module's ilsVantorP and ilsTestsP (strings/ilsmin.h).
  static void GetPtrs(const char* text);
};

struct ILS : ILSBASE {
  // A new object: no module held, no tables.
  void Construct();
  // Frees Pool and Offsets, and ModuleStarts if this object read it.
  void Destroy();

  // Loads module 0 from the language file; check nonzero verifies the checksum. What
  // the object held before is freed first (objects sharing its tables must let go).
  // Failures print their text on standard error. 1 success, 0 failure.
  int16_t Init(int16_t check, const char* file_name = kLanguageFileName);
  // Loads module n, sharing the module table and module 0 of the object at `base`.
  int16_t LoadModule(FarPtr base, int16_t n);
  int16_t VerifyHeader() const;
  // The pool's checksum against the header's (1 at once when flag is 0); the file
  // position is kept.
  int16_t CheckCheckSum(int16_t flag, LanguageFile& file) const;
  uint16_t ModuleNumStrings(int16_t module) const;
  uint32_t ModuleSize(int16_t module) const;

 private:
  bool OwnsModuleStarts() const;
  int16_t ReadModuleZero(int16_t check, LanguageFile& file);
  bool ReadModuleStrings(int16_t n, LanguageFile& file);
  bool ReadOffsets(int16_t module, LanguageFile& file);
  bool ValidStringStarts() const;
  void CombineCountry();
  void Unload();
};

static_assert(sizeof(ILS) == 108);
static_assert(offsetof(ILSBASE, Offsets) == 8 && offsetof(ILSBASE, FirstOffset) == 24 &&
              offsetof(ILSBASE, File) == 28 && offsetof(ILSBASE, Header) == 32);

// The file an object was initialised from: LoadModule opens the same one.
const char* LanguageFileName();

}  // namespace vt
