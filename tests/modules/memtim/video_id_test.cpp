// Display identification over the machine's adapters, and the video windows timed.
#include "tests/modules/memtim/memtim_fixture.h"

namespace vt::memtim {
namespace {

class VideoIdTest : public MemtimFixture {};

TEST_F(VideoIdTest, RecordsAndWindowsOfEveryAdapter) {
  const struct {
    const char* what;
    DisplayAdapter display;
    DisplayMonitor monitor;
    DisplayAdapter second;
    uint8_t record[4];
    uint16_t text_segment, graphics_segment;  // 0: none
    uint32_t text_blocks, graphics_blocks;
  } cases[] = {
      {"VGA, colour", DisplayAdapter::kVga, DisplayMonitor::kDefault, DisplayAdapter::kNone, {5, 5, 0, 0}, 0xB800, 0xA000, 8, 16},
      {"EGA, enhanced", DisplayAdapter::kEga, DisplayMonitor::kEnhanced, DisplayAdapter::kNone, {3, 3, 0, 0}, 0xB800, 0xA000, 8, 16},
      {"CGA", DisplayAdapter::kCga, DisplayMonitor::kDefault, DisplayAdapter::kNone, {2, 2, 0, 0}, 0xB800, 0xB800, 4, 4},
      {"MDA", DisplayAdapter::kMonochrome, DisplayMonitor::kDefault, DisplayAdapter::kNone, {1, 1, 0, 0}, 0xB000, 0, 1, 0},
      {"Hercules", DisplayAdapter::kHercules, DisplayMonitor::kDefault, DisplayAdapter::kNone, {0xFF, 1, 0, 0}, 0xB000, 0xB000, 8, 16},
      {"Hercules Plus", DisplayAdapter::kHerculesPlus, DisplayMonitor::kDefault, DisplayAdapter::kNone, {0xFE, 1, 0, 0}, 0xB000, 0xB000, 8, 16},
      {"InColor", DisplayAdapter::kInColor, DisplayMonitor::kDefault, DisplayAdapter::kNone, {0xFD, 3, 0, 0}, 0xB800, 0xB000, 8, 16},
      {"MDA active beside an EGA", DisplayAdapter::kMonochrome, DisplayMonitor::kDefault, DisplayAdapter::kEga, {1, 1, 3, 3}, 0xB000, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MachineProfile p;
    p.display = c.display;
    p.monitor = c.monitor;
    p.second_display = c.second;
    Start(p);
    uint8_t record[4] = {9, 9, 9, 9};
    VIDEOID(record);
    EXPECT_EQ(std::vector<uint8_t>(record, record + 4), std::vector<uint8_t>(c.record, c.record + 4));
    uint32_t count = 0;
    EXPECT_EQ(GetVidPtr(true, &count), (FarPtr{0, c.text_segment}));
    EXPECT_EQ(count, c.text_blocks);
    count = 0;
    EXPECT_EQ(GetVidPtr(false, &count), (FarPtr{0, c.graphics_segment}));
    EXPECT_EQ(count, c.graphics_blocks);
  }
}

TEST_F(VideoIdTest, VideoTestsTimeTheAdaptersMemoryOrAreRefused) {
  MachineProfile p;
  p.display = DisplayAdapter::kMonochrome;
  Start(p);
  Memtype_init();
  uint64_t rate = 0;
  EXPECT_EQ(TGTimeMemory(5, 2, 0, &rate), StringOf(49));
  EXPECT_EQ(TGTimeMemory(4, 2, 0, &rate), 0u);
  EXPECT_EQ(+g().BlocksTimed, 1u);
  EXPECT_EQ(machine().bus().Read(FarPtr{0x0FFE, 0xB000}, 2), 0xFAFAu);
}

}  // namespace
}  // namespace vt::memtim
