#pragma once
#include <cstdint>

#include "platform/cpu/processor_model.h"
#include "platform/machine.h"

namespace vt {

// What the BIOS and DOS services cost on the period clock, in the processor's clocks:
// a part per call and a part per unit (byte, character, line, sector). The services are
// host code here; these are estimates of the period code's work, one column per class
// of processor (docs/period-services.md gives each figure's reasoning).
namespace period_services {

// The processor classes the costs tell apart: the bus width and the clocks per
// instruction of ordinary BIOS and DOS code differ between them.
enum class ModelClass : uint8_t { k8BitBus, k16BitBus, k80286, k80386, k80486, kCount };

enum class Service : uint8_t {
  kTickRead,        // INT 1Ah function 0 (unit: none)
  kDosCall,         // INT 21h entry and return of any function (unit: none)
  kDosTransfer,     // INT 21h 3Fh/40h beyond the entry (unit: none)
  kDosSectors,      // the sectors a read or write touches (unit: sector: its place in the cluster, the FAT chain's step)
  kDosBufferCopy,   // a DOS buffer's bytes to or from the caller's memory (unit: byte)
  kDosSeek,         // INT 21h 42h beyond the entry (unit: none)
  kDosOpen,         // INT 21h 3Ch/3Dh beyond the entry: the name parsed, the directory searched
  kAbsoluteRead,    // INT 25h (unit: sector handed to the BIOS)
  kDiskCall,        // INT 13h: command to the controller, its interrupt (unit: the data command's last sector moved into memory)
  kVideoCall,       // INT 10h entry and return (unit: none)
  kVideoCharacter,  // INT 10h 09h/0Ah/0Eh/13h (unit: character stored, cursor kept)
  kVideoScroll,     // INT 10h scroll, teletype scroll (unit: character cell moved or blanked)
  kKeyboardCall,    // INT 16h (unit: none)
  kCount
};

struct Cost {
  uint32_t per_call;
  uint32_t per_unit_sixteenths;  // clocks per unit, in sixteenths of a clock
};

ModelClass ClassOf(ProcessorModel::Kind kind);
const Cost& CostOf(Service service, ModelClass model);
// The clocks of one call with `units` units.
uint64_t Cycles(Service service, ModelClass model, uint64_t units = 0);

// Charges one call of `service` with `units` units to the machine's period clock. A call
// the host program makes for itself (the shell's bookkeeping) costs the program nothing.
// Out of line: only the period clock gets here.
[[gnu::noinline]] void ChargePeriod(Machine& machine, Service service, uint64_t units);

inline void Charge(Machine& machine, Service service, uint64_t units = 0) {
  if (machine.clock().IsPeriod()) ChargePeriod(machine, service, units);
}

}  // namespace period_services
}  // namespace vt
