// The timed passes and disk routines on the virtual clock: position tables, pass
// values to the digit, the replacement of exactly the failing entry, failure texts,
// the choice of read form.
#include <filesystem>
#include <vector>

#include "modules/seeker/sectio.h"
#include "modules/seeker/seeker.h"
#include "modules/seeker/seekfns.h"
#include "platform/bios/bios_disk.h"
#include "platform/devices/hard_disk.h"
#include "platform/runtime/random.h"
#include "tests/support/image_file.h"
#include "tests/modules/seeker/seeker_fixture.h"

namespace vt::seeker {
namespace {

// 999 seeks of 11 ms (the first one stays on cylinder 0) are 200 ticks: 1098.
void ElevenMillisecondTracks(MachineProfile& p) { p.disks[0].track_to_track_us = 11000; }

using SeekerKernelTest = SeekerFixture;

TEST_F(SeekerKernelTest, TheSequentialPassAlternatesFromCylinderZeroOnTheModelsTime) {
  struct Case {
    const char* start_time;
    uint32_t track_to_track_us;
    int32_t value;
  } cases[] = {{"10:00:00", 11000, 1098},
               {"23:59:55", 11000, 1098},  // the pass spans midnight
               {"10:00:00", 1, 0}};        // shorter than one tick
  for (const auto& c : cases) {
    Start([&](MachineProfile& p) {
      p.start_time = c.start_time;
      p.disks[0].track_to_track_us = c.track_to_track_us;
    });
    EXPECT_EQ(fnBiosSeq(), c.value) << c.start_time;
    EXPECT_EQ(bios_disk::Disk(0x80)->cylinder(), 1);  // i = 999 went to cylinder 1
  }
}

TEST_F(SeekerKernelTest, TheRandomTableComesFromSeedOneAndIsTheSameEveryTime) {
  Start();
  ASSERT_TRUE(PrepareBiosRand());
  EXPECT_EQ(g().MaxCyl, 1023);
  const std::vector<uint16_t> first = Table();
  EXPECT_EQ(std::vector<uint16_t>(first.begin(), first.begin() + 5), (std::vector<uint16_t>{10, 4, 342, 34, 363}));
  for (uint16_t c : first) ASSERT_LT(c, 1023);
  rt::rand();
  ASSERT_TRUE(PrepareBiosRand());
  EXPECT_EQ(Table(), first);

  Start([](MachineProfile& p) { p.disks[0].cylinders = 1; });
  ASSERT_TRUE(PrepareBiosRand());
  EXPECT_EQ(Table(), std::vector<uint16_t>(kOperations, 0));
}

TEST_F(SeekerKernelTest, ASeekFailingWithStatus40hReplacesExactlyItsEntry) {
  Start([](MachineProfile& p) {
    ElevenMillisecondTracks(p);
    p.faults = {{"disk.seek", 501, 0, 0x40}};
  });
  ASSERT_TRUE(PrepareBiosRand());
  std::vector<uint16_t> expected = Table();
  EXPECT_EQ(fnBiosRand(), kPassRepeat);
  EXPECT_EQ(MsgTemp(), "Disk fault 4000: the position was replaced, the pass is repeated");
  // The generator goes on from where the table left it.
  rt::srand(1);
  for (int i = 0; i < kOperations; ++i) rt::rand();
  expected[500] = uint16_t(1023 * rt::rand() / 32768);
  EXPECT_EQ(Table(), expected);
  EXPECT_GE(fnBiosRand(), 0);
  EXPECT_EQ(bios_disk::Disk(0x80)->cylinder(), expected[999]);
}

TEST_F(SeekerKernelTest, OtherSeekFailuresEndThePassWithTheirText) {
  struct Case {
    int16_t crit_flag, crit_code;
    const char* text;
  } cases[] = {{0, 0, "Seek error on hard disk 1, code 8000"},
               {1, 2, "Critical error 2 (drive not ready) on hard disk 1"},
               {1, 20, "Critical error 20 (general failure) on hard disk 1"}};
  for (const auto& c : cases) {
    Start([](MachineProfile& p) { p.faults = {{"disk.seek", 1, 1, 0x80}}; });
    CritErr() = CritErrRec{c.crit_flag, c.crit_code};
    EXPECT_EQ(fnBiosSeq(), kPassFailed);
    EXPECT_EQ(MsgTemp(), c.text);
    EXPECT_EQ(CritErr().Flag, 0);
    ASSERT_TRUE(PrepareBiosRand());
    CritErr() = CritErrRec{c.crit_flag, c.crit_code};
    EXPECT_EQ(fnBiosRand(), kPassFailed);
    EXPECT_EQ(MsgTemp(), c.text);
  }
}

TEST_F(SeekerKernelTest, TheRandomSeekPreparationFailsWithoutDriveParameters) {
  Start([](MachineProfile& p) { p.faults = {{"bios.13.08", 1, 0, 0}}; });
  EXPECT_FALSE(PrepareBiosRand());
  EXPECT_EQ(MsgTemp(), "Cannot read the parameters of drive 1");
}

// The DOS pass over a 100-sector volume on C:.
class DosPassTest : public SeekerFixture {
 protected:
  void StartDos(std::vector<FaultSpec> faults, int16_t bits) {
    Start([&](MachineProfile& p) {
      p.drives = {{'C', "", image_.path()}};
      p.faults = faults;
    });
    // The drive is as large as its volume.
    ASSERT_EQ(GetDiskParams(), 0);
    EXPECT_EQ(g().di.TotalSectors, 100);
    EXPECT_EQ(g().di.SectorBits, 16);
    g().di.SectorBits = bits;
    FillSectorTable();
  }
  uint32_t NumberRead() { return machine().memory().Read<uint32_t>(g().ReadBuffer); }

  ImageFile image_{100};
};

TEST_F(DosPassTest, BothReadFormsReadTheTablesSectors) {
  for (int16_t bits : {16, 32}) {
    StartDos({}, bits);
    EXPECT_EQ(Entry(0), 46);  // 346 mod 100
    EXPECT_EQ(fnDosAccess(), 0);
    EXPECT_EQ(NumberRead(), Entry(999)) << bits;
  }
}

TEST_F(DosPassTest, ReadErrorsAndCriticalErrorsGiveTheirCodesAndTexts) {
  struct Case {
    FaultSpec fault;
    int32_t value;
    const char* text;
  } cases[] = {
      {{"dos.25.read", 1, 0, 0x020C}, kPassRepeat, "Disk fault 020C: the position was replaced, the pass is repeated"},
      {{"dos.25.read", 1, 0, 0x1004}, kPassRepeat, "Disk fault 1004: the position was replaced, the pass is repeated"},
      {{"dos.25.read", 1, 0, 0x0408}, kPassFailed, "Read error 0408 (sector not found) on drive C:, sector 46"},
      {{"dos.25.read", 1, 0, 0x0420}, kPassFailed, "Read error 0420 (general failure) on drive C:, sector 46"},
      {{"dos.25.crit", 1, 0, 2}, kPassCritical, "Read error 0002 (drive not ready) on drive C:, sector 46"},
  };
  for (const auto& c : cases) {
    StartDos({c.fault}, 16);
    machine().SetBuiltinHandler(0x24, [](Regs& r) {
      // The shell's handler: the record filled, the call failed.
      CritErrRec& rec = Machine::Current().memory().at<CritErrRec>(Globals().CRITERR);
      rec = CritErrRec{1, int16_t(r.di & 0xFF)};
      r.set_al(3);
    });
    const std::vector<uint16_t> before = Table();
    EXPECT_EQ(fnDosAccess(), c.value) << c.text;
    EXPECT_EQ(MsgTemp(), c.text);
    EXPECT_EQ(g().DiskErrorNr, c.fault.kind == "dos.25.crit" ? 0x8002 : c.fault.code);
    EXPECT_EQ(CritErr().Flag, 0);
    std::vector<uint16_t> expected = before;
    if (c.value == kPassRepeat) {
      rt::srand(1);
      for (int i = 0; i <= kOperations; ++i) expected[0] = uint16_t(rt::rand() % 100);
    }
    EXPECT_EQ(Table(), expected) << c.text;
  }
}

TEST_F(DosPassTest, ADriveOfAMultipleOf65536SectorsDrawsFromAllOfThem) {
  StartDos({}, 16);
  g().di.TotalSectors = 0;
  FillSectorTable();
  EXPECT_EQ(Entry(0), 346);
  EXPECT_EQ(Entry(1), 130);
}

TEST_F(SeekerKernelTest, ThePacketFormIsChosenForLargeVolumesOnDos331AndLater) {
  struct Case {
    uint64_t sectors;
    const char* dos;
    int16_t bits;
  } cases[] = {{100, "6.22", 16}, {65472, "6.22", 16}, {65473, "6.22", 32},  // 63 hidden sectors
               {70000, "6.22", 32}, {70000, "3.30", 16}, {0, "6.22", 16}};   // 0: no volume
  for (const auto& c : cases) {
    const ImageFile image(c.sectors ? c.sectors : 1, 1);
    Start([&](MachineProfile& p) {
      p.drives = {{'C', "", image.path()}};
      p.dos_major = uint8_t(c.dos[0] - '0');
      p.dos_minor = uint8_t(std::atoi(c.dos + 2));
    });
    // Gone after the start check: the volume cannot be opened when first read.
    if (!c.sectors) std::filesystem::remove(image.path());
    EXPECT_EQ(sectbits('C'), c.bits) << c.sectors << " " << c.dos;
  }
}

TEST_F(SeekerKernelTest, DriveSelectionCountsTheDisksAndNamesAMissingDrive) {
  struct Case {
    int disks;
    int16_t max_drives;
  } cases[] = {{0, -1}, {1, 1}, {2, 2}};
  for (const auto& c : cases) {
    Start([&](MachineProfile& p) { p.disks.assign(size_t(c.disks), DiskSpec{}); });
    EXPECT_EQ(GetMaxDrives(), c.max_drives) << c.disks;
  }
  g().Params.Drive = 'Q';
  EXPECT_EQ(GetDiskParams(), -1);
  EXPECT_EQ(MsgTemp(), "Cannot read the parameters of drive 81");
  g().Params.Drive = 'C';
  EXPECT_EQ(GetDiskParams(), 0);
  EXPECT_EQ(g().di.SectorSize, 512);
  EXPECT_EQ(g().di.SectorBits, 16);  // the scratch volume: 32768 sectors
  EXPECT_EQ(g().Params.Disk, 1);     // the seek tests keep their disk number
}

TEST(SeekerAverageTest, TheAverageIsTruncatedUnlessItsFractionReaches095) {
  struct Case {
    std::vector<uint32_t> passes;
    uint64_t average;
  } cases[] = {{{280, 281, 283}, 281}, {{280, 282}, 281}, {{95, 96}, 95}, {{4711}, 4711},
               {std::vector<uint32_t>(10, 2147483647), 2147483647}};  // the sum passes 32 bits
  for (const auto& c : cases) {
    uint64_t sum = 0;
    for (uint32_t p : c.passes) sum += p;
    EXPECT_EQ(AverageOf(sum, int16_t(c.passes.size())), c.average) << c.passes[0];
  }
}

}  // namespace
}  // namespace vt::seeker
