// The port space: claims, the open bus, and word writes taken in one call.
#include "platform/devices/io_bus.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/devices/planar_memory.h"
#include "platform/devices/video_system.h"
#include "tests/support/video_fixture.h"

namespace vt {
namespace {

// What a device saw: 'b' for a byte write, 'w' for a word write, the port, the value.
struct Write {
  char kind;
  uint16_t port;
  uint16_t value;
  friend bool operator==(const Write&, const Write&) = default;
};
using Log = std::vector<Write>;

TEST(IoBusTest, ClaimedPortsReachTheirDeviceAndTheRestIsAnOpenBus) {
  IoBus io;
  Log log;
  io.Claim(0x300, 0x301, [](uint16_t port) { return uint8_t(port & 0xFF); },
           [&](uint16_t port, uint8_t v) { log.push_back({'b', port, v}); });
  EXPECT_EQ(io.In(0x301), 0x01);
  EXPECT_EQ(io.In(0x302), 0xFF);
  EXPECT_EQ(io.InWord(0x300), 0x0100);
  io.OutWord(0x300, 0x0201);
  io.Out(0x302, 9);  // lost
  EXPECT_EQ(log, (Log{{'b', 0x300, 1}, {'b', 0x301, 2}}));
  io.Claim(0x301, 0x301, [](uint16_t) { return uint8_t(0x42); }, [](uint16_t, uint8_t) {});
  EXPECT_EQ(io.In(0x301), 0x42);  // the later claim wins
  EXPECT_EQ(io.In(0x300), 0x00);
}

TEST(IoBusTest, AWordWriteGoesToItsHandlerUntilEitherPortIsClaimedAgain) {
  IoBus io;
  Log log;
  auto bytes = [&](uint16_t port, uint8_t v) { log.push_back({'b', port, v}); };
  io.Claim(0x300, 0x303, [](uint16_t) { return uint8_t(0); }, bytes);
  io.ClaimWordWrite(0x300, [&](uint16_t port, uint16_t v) { log.push_back({'w', port, v}); });
  io.OutWord(0x300, 0x0102);
  io.OutWord(0x302, 0x0304);  // no word handler there
  io.Out(0x300, 5);           // byte writes still reach the byte handler
  EXPECT_EQ(log, (Log{{'w', 0x300, 0x0102}, {'b', 0x302, 4}, {'b', 0x303, 3}, {'b', 0x300, 5}}));
  log.clear();
  io.Claim(0x301, 0x301, [](uint16_t) { return uint8_t(0); }, bytes);
  io.OutWord(0x300, 0x0102);
  EXPECT_EQ(log, (Log{{'b', 0x300, 2}, {'b', 0x301, 1}}));
}

TEST(IoBusTest, TheVgaTakesAnIndexAndValueWordAsTheTwoByteWrites) {
  auto m = VideoMachine();
  IoBus& io = m->io();
  io.OutWord(0x3CE, 0x5A08);  // bit mask
  io.OutWord(0x3C4, 0x0302);  // map mask
  EXPECT_EQ(io.In(0x3CE), 0x08);
  EXPECT_EQ(io.In(0x3CF), 0x5A);
  EXPECT_EQ(io.In(0x3C4), 0x02);
  EXPECT_EQ(io.In(0x3C5), 0x03);
  io.Out(0x3CF, 0x77);  // the index stays where the word left it
  EXPECT_EQ(m->video().active().planes()->gc(8), 0x77);
  io.OutWord(0x3CE, 0x1F15);  // index bits above 3 are dropped
  EXPECT_EQ(io.In(0x3CE), 0x05);
  EXPECT_EQ(m->video().active().planes()->gc(5), 0x1F);
}

}  // namespace
}  // namespace vt
