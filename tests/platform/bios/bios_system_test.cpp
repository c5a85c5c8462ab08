// INT 15h: the reset through the BIOS shutdown code, the block move between descriptors.
#include <cstring>

#include "platform/bios/bios_data_area.h"
#include "platform/bios/bios_system.h"
#include "platform/cpu/descriptor.h"
#include "tests/support/virtual_program.h"

namespace vt {
namespace {

class BiosSystemTest : public testing_support::VirtualProgramTest {
 protected:
  static inline int landings = 0;
  static void Landing() { ++landings; }
};

TEST_F(BiosSystemTest, ResetPulseGoesThroughTheShutdownCode) {
  Start(MachineProfile{});
  landings = 0;
  machine().memory().Write<FarProc>(bda::kResetVector, machine().code().FarOf<ResetLandingFn>(Landing));
  for (uint8_t code : {uint8_t(0x05), uint8_t(0x0A)}) {
    Out(0x70, 0x8F);
    Out(0x71, code);
    Out(0x64, 0xFE);
  }
  EXPECT_EQ(landings, 2);
  Out(0x70, 0x8F);
  Out(0x71, 0x00);
  EXPECT_THROW(Out(0x64, 0xFE), bios_system::Rebooted);
}

TEST_F(BiosSystemTest, BlockMoveCopiesWordsBetweenDescriptors) {
  Start(MachineProfile{});
  MachineMemory& mem = machine().memory();
  const uint32_t table = 0x9000;
  std::memset(mem.Span(table, 48), 0, 48);
  auto descriptor = [&](int i, uint32_t base, uint16_t limit) {
    cpu::SegmentDescriptor d{};
    d.limit = limit;
    d.set_base(base);
    d.access = 0x93;
    mem.Write(table + 8 * i, d);
  };
  descriptor(2, 0x300000, 0xFFFF);
  descriptor(3, 0x8000, 0x0007);
  mem.Write<uint64_t>(0x300000, 0x1122334455667788ull);
  Regs r;
  r.es = 0x0900;
  r.si = 0;
  r.set_ah(0x87);
  r.cx = 4;
  machine().Int(0x15, r);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(mem.Read<uint64_t>(0x8000), 0x1122334455667788ull);
  r.set_ah(0x87);
  r.cx = 5;  // beyond the target's limit
  machine().Int(0x15, r);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ah(), 0x02);
}

}  // namespace
}  // namespace vt
