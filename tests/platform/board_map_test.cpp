// The board map against the port bus of the machine built from it.
#include "platform/board_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "tests/support/video_fixture.h"

namespace vt {
namespace {

TEST(BoardMapTest, EveryClaimedPortLiesInARangeTheMapGivesItsOwner) {
  for (DisplayAdapter second : {DisplayAdapter::kMonochrome, DisplayAdapter::kNone}) {
    SCOPED_TRACE(int(second));
    auto m = VideoMachine(DisplayAdapter::kVga, DisplayMonitor::kDefault, second);
    std::vector<std::string_view> owners_seen;
    for (uint32_t port = 0; port <= 0xFFFF; ++port) {
      const std::string_view owner = m->io().OwnerOf(uint16_t(port));
      if (owner.empty()) continue;
      const auto entry = std::find_if(BoardMap().begin(), BoardMap().end(),
                                      [&](const BoardEntry& e) { return e.name == owner; });
      ASSERT_NE(entry, BoardMap().end()) << owner;
      EXPECT_TRUE(std::any_of(entry->ports.begin(), entry->ports.end(),
                              [&](const BoardEntry::PortRange& r) { return port >= r.first && port <= r.last; }))
          << owner << " at " << port;
      if (std::find(owners_seen.begin(), owners_seen.end(), owner) == owners_seen.end()) owners_seen.push_back(owner);
    }
    // Every entry with ports has its chip on the bus.
    for (const BoardEntry& e : BoardMap()) {
      if (!e.ports.empty()) {
        EXPECT_NE(std::find(owners_seen.begin(), owners_seen.end(), e.name), owners_seen.end()) << e.name;
      }
    }
  }
}

}  // namespace
}  // namespace vt
