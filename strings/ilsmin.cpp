// String lookup and the exchange of the shell's string objects.
#include "strings/ilsmin.h"

#include <cstdio>
#include <cstring>

#include "framework/data_segment.h"
#include "framework/message.h"
#include "platform/machine.h"
#include "platform/runtime/format.h"

namespace vt {
namespace {

MachineMemory& Mem() { return Machine::Current().memory(); }

}  // namespace

FarPtr ILSBASE::GetString(uint32_t id) const {
  const uint16_t module = StringModule(id);
  const uint16_t k = StringNumber(id);
  // Module 0's offsets index module 0's pool only: an object holding another module
  // answers a module-0 id with 0:0 rather than point outside that pool.
  if (k >= NumStrings || Pool.IsNull() || (module == 0 && ModuleNr != 0)) return BasePool;
  const uint32_t offset = Mem().Read<uint32_t>(Mem().Linear(Offsets) + 4u * k);
  if (module == 0) return FarPtr::Normalised(Mem().Linear(BasePool) + offset);
  return FarPtr::Normalised(Mem().Linear(Pool) + (offset - FirstOffset));
}

void ILSBASE::GetPtrs(const char* text) {
  FarPtr vantor{}, tests{};
  rt::Scan(text, "%p %p", &vantor, &tests);
  IlsGlobals& g = Ils();
  g.ilsVantorP = vantor;
  g.ilsTestsP = tests;
}

IlsGlobals& Ils() { return DataSegment<IlsGlobals>::Get(); }

FarPtr GetStringAuto(uint32_t id) {
  IlsGlobals& g = Ils();
  const uint16_t module = StringModule(id);
  if (g.ilsVantorP.IsNull()) return {};
  if (module == 0) return Mem().at<ILS>(g.ilsVantorP).GetString(id);
  if (g.ilsTestsP.IsNull()) return {};
  ILS& tests = Mem().at<ILS>(g.ilsTestsP);
  if (tests.ModuleNr != int16_t(module)) tests.LoadModule(g.ilsVantorP, int16_t(module));
  return tests.GetString(id);
}

const char* GetStringText(uint32_t id) {
  const FarPtr p = GetStringAuto(id);
  return p.IsNull() ? "" : Mem().CString(p);
}

void ILS_BaseInit(MSG_HANDLER& h, int16_t module) {
  Ils().ilsBaseInit = 1;
  char text[8];
  std::snprintf(text, sizeof text, "%d", module);
  h.LoadMsg(MSG_STRINGS_WANTED, text);
}

void ILS_SetStringPtrs(MSG_HANDLER& h) { ILSBASE::GetPtrs(h.MsgText()); }

void CopyString(char* dest, uint32_t id, uint16_t max) {
  const char* text = GetStringText(id);
  const size_t n = strnlen(text, max);
  std::memcpy(dest, text, n);
  dest[n] = 0;
}

void ILS_SetStringInit(MSG_HANDLER& h, std::span<const StringCopy> copies) {
  ILS_SetStringPtrs(h);
  for (const StringCopy& c : copies) CopyString(c.dest, c.id, c.max);
}

}  // namespace vt
