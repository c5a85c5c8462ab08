#pragma once
#include <cstdint>

#include "platform/profile/machine_profile.h"

namespace vt {
class Machine;
namespace bios_equipment {

// The equipment word the BIOS keeps at 0040:0010 for a machine profile.
uint16_t EquipmentWord(const MachineProfile& profile);
void Install(Machine& machine);

}  // namespace bios_equipment
}  // namespace vt
