// The port space: claims, the open bus, and word writes taken in one call.
#include "platform/devices/io_bus.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/devices/cmos.h"
#include "platform/devices/pic.h"
#include "platform/devices/planar_memory.h"
#include "platform/devices/serial_port.h"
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
  io.Claim("card", 0x300, 0x301, [](uint16_t port) { return uint8_t(port & 0xFF); },
           [&](uint16_t port, uint8_t v) { log.push_back({'b', port, v}); });
  EXPECT_EQ(io.In(0x301), 0x01);
  EXPECT_EQ(io.In(0x302), 0xFF);
  EXPECT_EQ(io.InWord(0x300), 0x0100);
  io.OutWord(0x300, 0x0201);
  io.Out(0x302, 9);  // lost
  EXPECT_EQ(log, (Log{{'b', 0x300, 1}, {'b', 0x301, 2}}));
  EXPECT_EQ(io.OwnerOf(0x301), "card");
  EXPECT_EQ(io.OwnerOf(0x302), "");
}

// What a refused claim must say: the port the claims share and both owners.
void ExpectRefused(const std::function<void()>& claim, const std::string& port, const std::string& first_owner,
                   const std::string& second_owner) {
  try {
    claim();
    ADD_FAILURE() << "claim accepted";
  } catch (const std::logic_error& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(port), std::string::npos) << what;
    EXPECT_NE(what.find(first_owner), std::string::npos) << what;
    EXPECT_NE(what.find(second_owner), std::string::npos) << what;
  }
}

TEST(IoBusTest, AClaimOverAnotherClaimsPortIsRefusedAndChangesNothing) {
  IoBus io;
  auto read = [](uint16_t) { return uint8_t(0x42); };
  auto ignore = [](uint16_t, uint8_t) {};
  io.Claim("card A", 0x300, 0x301, read, ignore);
  struct Case {
    uint16_t first, last;
    const char* shared;  // the first port of the range that card A holds
  };
  for (const Case& c : {Case{0x301, 0x302, "0301h"}, Case{0x2FF, 0x300, "0300h"}, Case{0x2F0, 0x310, "0300h"},
                        Case{0x300, 0x300, "0300h"}}) {
    SCOPED_TRACE(c.first);
    ExpectRefused([&] { io.Claim("card B", c.first, c.last, [](uint16_t) { return uint8_t(0); }, ignore); },
                  c.shared, "card A", "card B");
    EXPECT_EQ(io.In(0x300), 0x42);
    EXPECT_EQ(io.In(0x301), 0x42);
    EXPECT_EQ(io.In(c.first == 0x301 ? 0x302 : 0x2FF), 0xFF) << "no port of a refused claim is taken";
  }
  EXPECT_THROW(io.Claim("card B", 0x310, 0x30F, read, ignore), std::logic_error);
  // A block hands out only its own ports.
  const PortBlock block{"card C", 0x310, 0x313};
  EXPECT_EQ(block.at(3), 0x313);
  EXPECT_THROW(block.at(4), std::logic_error);
  EXPECT_THROW(io.Claim(block, 2, 4, read, ignore), std::logic_error);
}

TEST(IoBusTest, TheBoardsChipsHoldTheirPortsAgainstALaterClaim) {
  auto m = VideoMachine(DisplayAdapter::kVga, DisplayMonitor::kDefault, DisplayAdapter::kMonochrome);
  auto ignore = [](uint16_t, uint8_t) {};
  auto zero = [](uint16_t) { return uint8_t(0); };
  ExpectRefused([&] { m->io().Claim("card", 0x61, 0x61, zero, ignore); }, "0061h", "system control port", "card");
  ExpectRefused([&] { m->io().Claim("card", 0x3B0, 0x3BF, zero, ignore); }, "03B4h", "display adapters", "card");
  ExpectRefused([&] { m->io().Claim("card", 0x3F8, 0x3F8, zero, ignore); }, "03F8h", "serial port", "card");
  m->io().Claim("card", 0x300, 0x31F, zero, ignore);  // a free range
}

TEST(IoBusTest, ChipsAnswerAtTheBlocksTheyAreGiven) {
  IoBus io;
  Pic pic;
  pic.Attach(io, {"PIC", 0x120, 0x121}, {"slave PIC", 0x1A0, 0x1A1});
  Cmos cmos(0);
  cmos.Attach(io, {"CMOS", 0x170, 0x171}, [] { return Cmos::DateTime{}; });
  SerialPort com2(SerialSink::kNowhere, "", true);
  com2.Attach(io, {"COM2", 0x2F8, 0x2FF});
  io.Out(0x121, 0x5A);                     // master mask
  io.Out(0x170, Cmos::kShutdown);          // index
  io.Out(0x171, 0x0A);                     // shutdown code
  io.Out(0x2FF, 0x77);                     // scratch register
  EXPECT_EQ(io.In(0x121), 0x5A);
  EXPECT_EQ(cmos.Read(Cmos::kShutdown), 0x0A);
  EXPECT_EQ(io.In(0x2FF), 0x77);
  for (uint16_t standard : {0x21, 0x71, 0x3FF}) EXPECT_EQ(io.In(standard), 0xFF) << standard;
  EXPECT_EQ(io.OwnerOf(0x1A1), "slave PIC");
}

TEST(IoBusTest, AWordWriteGoesToItsHandlerOnAPairItsOwnerHolds) {
  IoBus io;
  Log log;
  auto bytes = [&](uint16_t port, uint8_t v) { log.push_back({'b', port, v}); };
  io.Claim("card", 0x300, 0x303, [](uint16_t) { return uint8_t(0); }, bytes);
  io.ClaimWordWrite("card", 0x300, [&](uint16_t port, uint16_t v) { log.push_back({'w', port, v}); });
  io.OutWord(0x300, 0x0102);
  io.OutWord(0x302, 0x0304);  // no word handler there
  io.Out(0x300, 5);           // byte writes still reach the byte handler
  EXPECT_EQ(log, (Log{{'w', 0x300, 0x0102}, {'b', 0x302, 4}, {'b', 0x303, 3}, {'b', 0x300, 5}}));
  // The word would reach a port the owner does not hold: another's, or nobody's.
  io.Claim("other", 0x304, 0x304, [](uint16_t) { return uint8_t(0); }, bytes);
  ExpectRefused([&] { io.ClaimWordWrite("card", 0x303, [](uint16_t, uint16_t) {}); }, "0304h", "card", "other");
  ExpectRefused([&] { io.ClaimWordWrite("other", 0x304, [](uint16_t, uint16_t) {}); }, "0305h", "other", "nobody");
}

TEST(IoBusTest, DisconnectingAllLeavesAnOpenBusThatTakesNewClaims) {
  auto m = VideoMachine();
  IoBus& io = m->io();
  io.DisconnectAll();
  for (uint16_t port : {0x20, 0x40, 0x61, 0x70, 0x3C4, 0x3C5, 0x3D4, 0x3F8}) EXPECT_EQ(io.In(port), 0xFF) << port;
  Log log;
  io.Claim("open bus", 0, 0xFFFF, [](uint16_t) { return uint8_t(0xFF); },
           [&](uint16_t port, uint8_t v) { log.push_back({'b', port, v}); });
  io.OutWord(0x3C4, 0x0302);  // the sequencer's word handler went with its claim
  EXPECT_EQ(log, (Log{{'b', 0x3C4, 2}, {'b', 0x3C5, 3}}));
  EXPECT_EQ(m->video().active().planes()->seq(PlanarMemory::kSeqMapMask), 0x0F);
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
