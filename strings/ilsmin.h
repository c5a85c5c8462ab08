#pragma once
// The module side of the string exchange with the shell, and lookups by string id.
//
// Every program that uses these functions (each test module, rundown) keeps an
// `IlsGlobals` record as the FIRST member of its globals, at offset 0 of its data
// segment (check it with VT_ILS_GLOBALS_FIRST). The functions find it through the
// current data segment, so a hosted module reads its own pointers inside
// ProcessMessage.
//
// Hosted, the exchange goes: RunTest finds ilsBaseInit 0 and calls ILS_BaseInit (reply
// MSG_STRINGS_WANTED "%d" of the module's language module); the shell loads that module
// into its test-string object and sends MSG_STRINGS "%p %p" (shell-wide object, test
// object); the module's handler ILS_SetStringPtrs (or ILS_SetStringInit, for modules
// with a dialog) stores both pointers and loads no reply.
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/msg_handler.h"
#include "platform/memory/far_ptr.h"
#include "strings/ils.h"

namespace vt {

struct IlsGlobals {
  FarPtr ilsVantorP;    // the object holding module 0
  FarPtr ilsTestsP;     // the object holding the module's own strings
  uint8_t ilsBaseInit;  // 1 once MSG_STRINGS_WANTED has been sent
};

#define VT_ILS_GLOBALS_FIRST(T) \
  static_assert(offsetof(T, ils) == 0, #T " must begin with its IlsGlobals `ils`")

// The running program's record (offset 0 of the current data segment).
IlsGlobals& Ils();

// Far pointer to string `id` (module in the high word): module 0 from ilsVantorP, any
// other module from ilsTestsP, which is loaded with that module first if it holds
// another one. A number out of range gives string 0:0.
FarPtr GetStringAuto(uint32_t id);
// The same string as host text (NUL-terminated inside its pool).
const char* GetStringText(uint32_t id);

// Loads the reply MSG_STRINGS_WANTED for language module `module`; sets ilsBaseInit.
void ILS_BaseInit(MSG_HANDLER& h, int16_t module);
// Handler of MSG_STRINGS: scans "%p %p" into ilsVantorP and ilsTestsP; no reply.
void ILS_SetStringPtrs(MSG_HANDLER& h);

// One dialog text a module copies when the strings arrive: at most `max` characters
// of string `id` into `dest`, which holds max + 1 bytes and is always terminated.
struct StringCopy {
  char* dest;
  uint16_t max;
  uint32_t id;
};
// ILS_SetStringPtrs, then the module's copy table. A module's MSG_STRINGS handler
// calls it with its own table.
void ILS_SetStringInit(MSG_HANDLER& h, std::span<const StringCopy> copies);
// Bounded copy of string `id`: at most `max` characters, then a NUL.
void CopyString(char* dest, uint32_t id, uint16_t max);

}  // namespace vt
