// The run time's choice of coprocessor or emulator, from the variable 87, the BIOS
// equipment word and the chip.
#include "platform/runtime/float_support.h"

#include <gtest/gtest.h>

#include "platform/bios/bios_data_area.h"
#include "platform/machine.h"

namespace vt::rt {
namespace {

constexpr FloatUnit kCop = FloatUnit::kCoprocessor;
constexpr FloatUnit kEmu = FloatUnit::kEmulator;

TEST(FloatSupport, EightySevenRule) {
  const struct {
    bool chip;          // the processor has a coprocessor
    bool bios_bit;      // INT 11h reports one
    const char* value;  // the variable 87, nullptr when not set
    FloatUnit unit;
  } cases[] = {
      {true, true, nullptr, kCop},   {true, false, nullptr, kEmu}, {false, true, nullptr, kEmu},
      {true, true, "N", kEmu},       {true, true, "", kEmu},       {true, true, "n", kEmu},
      {true, false, "Y", kCop},      {true, false, "yes", kCop},   {false, true, "Y", kEmu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "chip " << c.chip << ", BIOS " << c.bios_bit << ", 87="
                                    << (c.value ? c.value : "(unset)"));
    MachineProfile profile;
    profile.virtual_clock = true;
    profile.fpu = c.chip;
    auto machine = Machine::Create(profile);
    uint16_t equipment = machine->memory().Read<uint16_t>(bda::kEquipment);
    equipment = uint16_t(c.bios_bit ? equipment | 2 : equipment & ~2);
    machine->memory().Write<uint16_t>(bda::kEquipment, equipment);
    EXPECT_EQ(ChooseFloatUnit(*machine, c.value), c.unit);
  }
}

}  // namespace
}  // namespace vt::rt
