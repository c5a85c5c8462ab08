// The language loader: Init (module 0) and LoadModule (any other module).
#include <cstdio>
#include <cstring>

#include "platform/machine.h"
#include "strings/dos_block.h"
#include "strings/ils.h"
#include "strings/language_file.h"

namespace vt {
namespace {

constexpr size_t kMaxFileName = 4096;
char g_file_name[kMaxFileName] = "VOXSTR.LNG";

MachineMemory& Mem() { return Machine::Current().memory(); }

uint16_t Entry16(FarPtr table, uint32_t i) { return Mem().Read<uint16_t>(Mem().Linear(table) + 2 * i); }
uint32_t Entry32(FarPtr table, uint32_t i) {
  return table.IsNull() ? 0 : Mem().Read<uint32_t>(Mem().Linear(table) + 4 * i);
}

int16_t Fail(const char* text) {
  std::fputs(text, stderr);
  return 0;
}

void SetCountry(uint16_t code) {
  Regs r;
  r.ax = uint16_t(0x3800 | (code < 0xFF ? code : 0xFF));
  r.bx = code;
  r.dx = 0xFFFF;
  Machine::Current().Int(0x21, r);
}

// Where each field of the country record lies, in the order of the header's flags.
struct FieldPlace {
  uint8_t offset, size;
};
constexpr FieldPlace kCountryFieldPlaces[kCountryFields] = {
    {0, 2}, {2, 5}, {7, 2}, {9, 2}, {11, 2}, {13, 2}, {15, 1}, {16, 1}, {17, 1}, {18, 4}, {22, 2}, {24, 10}};
constexpr int kCaseMapField = 9;

}  // namespace

// The file loaded last on this machine, by whichever copy of the loader; this copy's
// own when there is no machine.
const char* LanguageFileName() {
  if (Machine::Exists() && Mem().state().language_file[0]) return Mem().state().language_file;
  return g_file_name;
}

void ILS::Construct() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  ModuleNr = -1;
}

bool ILS::OwnsModuleStarts() const { return !ModuleStarts.IsNull() && Pool == BasePool; }

void ILS::Destroy() {
  if (OwnsModuleStarts()) DosFree(ModuleStarts);
  DosFree(Pool);
  DosFree(Offsets);
  Construct();
}

void ILS::Unload() {
  DosFree(Pool);
  Pool = {};
  NumStrings = 0;
  PoolSize = 0;
  FirstOffset = 0;
  ModuleNr = -1;
}

int16_t ILS::VerifyHeader() const {
  return std::memcmp(Header.Signature, kLngSignature, sizeof kLngSignature) == 0;
}

int16_t ILS::CheckCheckSum(int16_t flag, LanguageFile& file) const {
  if (!flag) return 1;
  const int64_t start = file.Tell();
  if (start < 0 || !file.Seek(PoolPos(Header.NumModules, uint16_t(Header.TotalStrings)))) return 0;
  uint16_t sum = 0;
  bool complete = true;
  for (uint32_t i = 0; i < Header.PoolBytes; ++i) {
    const int c = file.ReadByte();
    if (c < 0) {
      complete = false;
      break;
    }
    sum = uint16_t(sum + int8_t(uint8_t(c)));
  }
  file.Seek(uint64_t(start));
  return complete && sum == Header.CheckSum;
}

uint16_t ILS::ModuleNumStrings(int16_t module) const {
  if (module < 0 || module >= Header.NumModules || ModuleStarts.IsNull()) return 0;
  const uint16_t first = Entry16(ModuleStarts, uint32_t(module));
  if (module == Header.NumModules - 1) return uint16_t(uint16_t(Header.TotalStrings) - first);
  return uint16_t(Entry16(ModuleStarts, uint32_t(module) + 1) - first);
}

uint32_t ILS::ModuleSize(int16_t module) const {
  const uint32_t first = Entry32(Offsets, 0);
  if (module == Header.NumModules - 1) return Header.PoolBytes - first;
  return Entry32(Offsets, NumStrings) - first;
}

// Reads the module's NumStrings + 1 offset entries from the file position. The last
// module's closing entry would lie past the table, so it is the end of the pool.
bool ILS::ReadOffsets(int16_t module, LanguageFile& file) {
  const bool last = module == Header.NumModules - 1;
  if (!file.ReadTo(Offsets, 4u * (NumStrings + (last ? 0u : 1u)))) return false;
  if (last) Mem().Write<uint32_t>(Mem().Linear(Offsets) + 4u * NumStrings, Header.PoolBytes);
  return true;
}

// Every string of the module starts inside its pool, and the pool ends with a NUL, so
// no lookup can run past it.
bool ILS::ValidStringStarts() const {
  for (uint32_t k = 0; k < NumStrings; ++k) {
    const uint32_t start = Entry32(Offsets, k);
    if (start < FirstOffset || start - FirstOffset >= PoolSize) return false;
  }
  return NumStrings == 0 || Mem().Read<uint8_t>(Mem().Linear(Pool) + PoolSize - 1) == 0;
}

int16_t ILS::Init(int16_t check, const char* file_name) {
  Destroy();
  ModuleNr = 0;
  const size_t name_length = strnlen(file_name, kMaxFileName);
  LanguageFile file(name_length < kMaxFileName ? file_name : "");
  if (!file.is_open()) {
    std::fprintf(stderr, "File %s not found\n", file_name);
    if (const char* problem = file.OpenProblem()) std::fprintf(stderr, "(%s)\n", problem);
    return 0;
  }
  std::memcpy(g_file_name, file_name, name_length + 1);
  if (Machine::Exists()) {
    char* shared = Mem().state().language_file;
    const bool fits = name_length < SharedMachineState::kLanguageFileMax;
    std::memcpy(shared, fits ? file_name : "", fits ? name_length + 1 : 1);
  }
  const int16_t ok = ReadModuleZero(check, file);
  file.Close();
  SetCountry(Header.CountryCode);
  if (ok) CombineCountry();
  return ok;
}

int16_t ILS::ReadModuleZero(int16_t check, LanguageFile& file) {
  if (!file.Read(&Header, sizeof Header) || !VerifyHeader() || !CheckCheckSum(check, file))
    return Fail("Checksum or country info invalid\n");

  const uint16_t modules = Header.NumModules;
  const uint16_t total = uint16_t(Header.TotalStrings);
  ModuleStarts = modules ? DosAllocate(2u * modules) : FarPtr{};
  if (ModuleStarts.IsNull() || !file.ReadTo(ModuleStarts, 2u * modules))
    return Fail("StringCounts problem\n");
  // Module starts must rise from 0 to at most the number of strings.
  uint16_t previous = 0;
  for (uint32_t m = 0; m < modules; ++m) {
    const uint16_t start = Entry16(ModuleStarts, m);
    if ((m == 0 && start != 0) || start < previous || start > total) return Fail("StringCounts problem\n");
    previous = start;
  }

  NumStrings = ModuleNumStrings(0);
  Offsets = DosAllocate(4u * (NumStrings + 1u));
  if (Offsets.IsNull() || !ReadOffsets(0, file) || Entry32(Offsets, 0) != 0)
    return Fail("ModuleStrings problem\n");
  FirstOffset = 0;

  PoolSize = ModuleSize(0);
  if (PoolSize > kMaxModulePool || PoolSize > Header.PoolBytes) return Fail("ModuleChars problem\n");
  Pool = DosAllocate(PoolSize);
  BasePool = Pool;
  if (Pool.IsNull() || !file.Seek(PoolPos(modules, total)) || !file.ReadTo(Pool, PoolSize) ||
      !ValidStringStarts())
    return Fail("ModuleChars problem\n");
  return 1;
}

// The system's record for the current country, with the fields the file flags taken
// from the file. A case-map address from a file means nothing, so the file may only
// switch the case map off (a flagged null).
void ILS::CombineCountry() {
  const LngHeader file_header = Header;
  const FarPtr record = Mem().FarOf(&Header.Country);
  Regs r;
  r.ax = 0x3800;
  r.ds = record.seg;
  r.dx = record.off;
  Machine::Current().Int(0x21, r);
  if (r.carry()) Header.Country.CaseMap = {};
  const auto* from = reinterpret_cast<const uint8_t*>(&file_header.Country);
  auto* to = reinterpret_cast<uint8_t*>(&Header.Country);
  for (int i = 0; i < kCountryFields; ++i) {
    if (!file_header.CountryFlags[i]) continue;
    if (i == kCaseMapField && !file_header.Country.CaseMap.IsNull()) continue;
    std::memcpy(to + kCountryFieldPlaces[i].offset, from + kCountryFieldPlaces[i].offset,
                kCountryFieldPlaces[i].size);
  }
}

int16_t ILS::LoadModule(FarPtr base, int16_t n) {
  const ILS& b = Mem().at<ILS>(base);
  // A base that loaded nothing has nothing to share; loading into the base itself would
  // free the pool every other object points into.
  if (&b == this) return ModuleNr == n;
  if (b.ModuleStarts.IsNull() || b.BasePool.IsNull()) {
    Unload();
    return 0;
  }
  ModuleStarts = b.ModuleStarts;
  BasePool = b.BasePool;
  Header = b.Header;
  if (n < 0 || n >= Header.NumModules) {
    Unload();
    return 0;
  }
  if (ModuleNr == n) return 1;

  if (ModuleNr != -1) {
    DosFree(Pool);
    Pool = {};
  }
  LanguageFile file(LanguageFileName());
  if (!file.is_open()) {
    std::fprintf(stderr, "File %s not found for module strings\n", LanguageFileName());
    if (const char* problem = file.OpenProblem()) std::fprintf(stderr, "(%s)\n", problem);
    Unload();
    return 0;
  }
  const bool ok = ReadModuleStrings(n, file);
  file.Close();
  if (!ok) {
    Unload();
    return 0;
  }
  ModuleNr = n;
  return 1;
}

bool ILS::ReadModuleStrings(int16_t n, LanguageFile& file) {
  const uint16_t count = ModuleNumStrings(n);
  const uint32_t entries = uint32_t(count) + 1;
  if (DosBlockBytes(Offsets) < 4 * entries) {
    DosFree(Offsets);
    Offsets = DosAllocate(4 * entries);
    if (Offsets.IsNull()) return false;
  }
  NumStrings = count;
  // The position of the module's first offset entry is a 16-bit value.
  const uint32_t table_pos = OffsetTablePos(Header.NumModules) + 4u * Entry16(ModuleStarts, uint32_t(n));
  if (table_pos > 0xFFFF || !file.Seek(table_pos) || !ReadOffsets(n, file)) return false;

  FirstOffset = Entry32(Offsets, 0);
  PoolSize = ModuleSize(n);
  if (PoolSize > kMaxModulePool || FirstOffset > Header.PoolBytes ||
      PoolSize > Header.PoolBytes - FirstOffset)
    return false;
  Pool = DosAllocate(PoolSize);
  const uint64_t pool_pos = uint64_t(PoolPos(Header.NumModules, uint16_t(Header.TotalStrings))) + FirstOffset;
  return !Pool.IsNull() && file.Seek(pool_pos) && file.ReadTo(Pool, PoolSize) && ValidStringStarts();
}

}  // namespace vt
