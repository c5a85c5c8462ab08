// Configuration discovery and the extended ranges, by machine profile.
#include "platform/devices/cmos.h"
#include "tests/modules/memtim/memtim_fixture.h"

namespace vt::memtim {
namespace {

class DiscoveryTest : public MemtimFixture {};

TEST_F(DiscoveryTest, ProbeFindsTheCodeOfEveryProcessor) {
  const struct {
    const char* name;
    uint16_t code;
  } cases[] = {{"8086", 0}, {"8088", 1}, {"V30", 2},   {"V20", 3},   {"80186", 4},
               {"80188", 5}, {"80286", 6}, {"80386", 7}, {"80486", 9}};
  for (const auto& c : cases) {
    MachineProfile p;
    p.processor = c.name;
    Start(p);
    EXPECT_EQ(cpuid(), c.code) << c.name;
  }
}

TEST_F(DiscoveryTest, InterruptsOffHideThe8088sLostRepeat) {
  MachineProfile p;
  p.processor = "8088";
  Start(p);
  machine().DisableInterrupts();
  EXPECT_EQ(cpuid(), 3);  // no tick broke in: taken for a V20
  machine().EnableInterrupts();
  EXPECT_EQ(cpuid(), 1);
}

TEST_F(DiscoveryTest, CmosSizesAreUnsignedAndMissingBelowThe80286) {
  const struct {
    const char* processor;
    uint32_t cmos_kb;
    uint32_t expected;
  } cases[] = {{"80486", 15360, 15360}, {"80386", 65535, 65535}, {"80286", 0, 0}, {"80188", 4096, 0}};
  for (const auto& c : cases) {
    MachineProfile p;
    p.processor = c.processor;
    p.cmos_extended_kb = c.cmos_kb;
    Start(p);
    Memtype_init();
    EXPECT_EQ(+g().lCMOSExt, c.expected) << c.processor << " " << c.cmos_kb;
  }
  MachineProfile p;
  p.cmos_extended_kb = 15360;
  Start(p);
  EXPECT_EQ(read_cmos(0x17), 0x00);
  EXPECT_EQ(read_cmos(0x18), 0x3C);
  EXPECT_TRUE(machine().cmos().nmi_enabled());
}

TEST_F(DiscoveryTest, BiosExtendedMemoryIsZeroWithoutFunction88hOrTakenByXms) {
  MachineProfile p;
  p.bios_extended_kb = 3072;
  Start(p);
  EXPECT_EQ(BIOSGetExtMemSize(), 0u);
  p.xms = false;
  Start(p);
  EXPECT_EQ(BIOSGetExtMemSize(), 3072u);
  p.processor = "8086";
  Start(p);
  EXPECT_EQ(BIOSGetExtMemSize(), 0u);
}

TEST_F(DiscoveryTest, RamDiskEndsFromHeaderAndBootRecord) {
  MachineProfile p = EightMegabytes();
  Start(p);
  EXPECT_EQ(VDISK_INIT(), 0);
  EXPECT_EQ(+g().VDISK_endlinear1, 0u);
  EXPECT_EQ(+g().VDISK_endlinear2, 0u);

  p.ramdisk_kb = 256;
  Start(p);
  EXPECT_EQ(VDISK_INIT(), 1);
  EXPECT_EQ(+g().VDISK_endlinear1, 0x140000u);
  EXPECT_EQ(+g().VDISK_endlinear2, 0x140000u);
  EXPECT_EQ(machine().memory().Read<uint16_t>(0x10001Eu), 1280);
}

// Ranges: Memtype_init on the 8 MB machine and its variants.
struct RangeCase {
  const char* what;
  uint32_t ramdisk_kb;
  uint32_t header_end;  // first free byte the RAM disk's header names (0: as laid out)
  bool boot_record_readable;
  uint32_t write_start, write_end;
  uint16_t do_write;
};

TEST_F(DiscoveryTest, RangesOfTheEightMegabyteMachine) {
  const RangeCase cases[] = {
      {"no RAM disk", 0, 0, true, 0x100000, 0x8FF000, 1},
      {"RAM disk ending at 140000h and 13F000h", 256, 0x13F000, true, 0x140000, 0x8FF000, 1},
      {"unreadable boot record", 256, 0, false, 0x140000, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(EightMegabytes(c.ramdisk_kb, c.boot_record_readable));
    if (c.header_end) {
      const uint16_t seg = machine().Vector(0x19).seg;
      machine().memory().Write<uint16_t>(FarPtr{0x2C, seg}, uint16_t(c.header_end));
      machine().memory().Write<uint8_t>(FarPtr{0x2E, seg}, uint8_t(c.header_end >> 16));
    }
    Memtype_init();
    EXPECT_EQ(+g().lReadStart, 0x100000u);
    EXPECT_EQ(+g().lReadEnd, 0x8FF000u);
    EXPECT_EQ(+g().lWriteStart, c.write_start);
    EXPECT_EQ(+g().lWriteEnd, c.write_end);
    EXPECT_EQ(+g().bDoWrite, c.do_write);
  }
}

TEST_F(DiscoveryTest, WithXmsTheWriteRangeStaysEmpty) {
  MachineProfile p = EightMegabytes();
  p.xms = true;
  Start(p);
  Memtype_init();
  EXPECT_EQ(+g().XMS_here, 1);
  EXPECT_EQ(+g().userReadEnd, 0x8FF000u);
  EXPECT_EQ(+g().userWriteStart, 0u);
  EXPECT_EQ(+g().userWriteEnd, 0u);
}

}  // namespace
}  // namespace vt::memtim
