// The switch to protected mode through MEMTIM's descriptor table (INT 15h function 89h)
// and a gate the processor cannot use.
#include "platform/devices/pic.h"
#include "tests/modules/memtim/memtim_fixture.h"

namespace vt::memtim {
namespace {

class HardwareTest : public MemtimFixture {};

TEST_F(HardwareTest, ProtectedModeSwitchRefusals) {
  const struct {
    const char* processor;
    bool virtual_8086;
    bool refused;
  } cases[] = {{"80286", false, false}, {"8088", false, true}, {"80486", true, true}};
  for (const auto& c : cases) {
    MachineProfile p;
    p.processor = c.processor;
    p.virtual_8086 = c.virtual_8086;
    Start(p);
    EXPECT_EQ(machine().protected_mode().Smsw() & 1, c.virtual_8086 ? 1 : 0);
    Regs r;
    r.set_ah(0x89);
    r.es = Far(g().Gdt).seg;
    r.si = Far(g().Gdt).off;
    r.bx = 0x2028;
    machine().Int(0x15, r);
    EXPECT_EQ(r.carry(), c.refused) << c.processor;
    EXPECT_EQ(machine().protected_mode().protected_mode(), !c.refused);
    if (!c.refused) {
      EXPECT_EQ(machine().pic().master_base(), 0x20);
    }
  }
}

TEST_F(HardwareTest, AGateThe80286CannotUseShutsItDown) {
  MachineProfile p = EightMegabytes();
  p.processor = "80286";
  p.faults = {FaultSpec{"pm.exception", 1}};
  Start(p);
  Memtype_init();
  lowlevelinit(7);  // 80386 gates on an 80286
  g().ReturnRoutine = 0;
  EXPECT_THROW(timemem(0x100000, 1, g().nTimings, 3, 0), NativeProtectedMode::Shutdown);
}

}  // namespace
}  // namespace vt::memtim
