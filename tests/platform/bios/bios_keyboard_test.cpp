#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/devices/keyboard.h"
#include "platform/devices/video_system.h"
#include "platform/machine.h"
#include "tests/support/virtual_program.h"

namespace vt {
namespace {

using testing_support::VirtualMachine;

Regs Keyboard16(Machine& m, uint8_t function) {
  Regs r;
  r.set_ah(function);
  m.Int(0x16, r);
  return r;
}

// A handler this test puts on a vector, counting its calls; it chains to the built-in one.
struct Hook {
  static inline uint8_t vector = 0;
  static inline std::atomic<int> calls{0};
  static void Handler(Regs& r) {
    ++calls;
    Machine::Current().code().FarCall<InterruptHandler>(Machine::BuiltinVector(vector), r);
  }
  static void Install(Machine& m, uint8_t n) {
    vector = n;
    calls = 0;
    CodeTable::SegmentScope code(m.code(), m.psp());
    m.SetVector(n, m.code().FarOf<InterruptHandler>(Handler));
  }
};

TEST(BiosKeyboardTest, KeysArriveInOrderAndTheCheckDoesNotTakeThem) {
  auto m = VirtualMachine();
  EXPECT_TRUE(Keyboard16(*m, 0x01).zero()) << "nothing typed";
  m->keyboard().Press(Keyboard::kEsc);
  m->keyboard().Press(0x1579);  // y
  Regs check = Keyboard16(*m, 0x01);
  EXPECT_FALSE(check.zero());
  EXPECT_EQ(check.ax, Keyboard::kEsc);
  EXPECT_EQ(Keyboard16(*m, 0x01).ax, Keyboard::kEsc) << "a check leaves the key";
  EXPECT_EQ(Keyboard16(*m, 0x00).ax, Keyboard::kEsc);
  EXPECT_EQ(Keyboard16(*m, 0x00).ax, 0x1579);
  EXPECT_TRUE(Keyboard16(*m, 0x01).zero());
}

TEST(BiosKeyboardTest, AFullBufferLeavesKeysWaitingInTheKeyboard) {
  auto m = VirtualMachine();
  for (uint16_t i = 0; i < 20; ++i) m->keyboard().Press(uint16_t(0x1E00 + 'a' + i));
  Regs interrupt;
  m->Int(0x09, interrupt);
  EXPECT_TRUE(m->keyboard().Pending()) << "the buffer holds 15 keys";
  for (uint16_t i = 0; i < 20; ++i) EXPECT_EQ(Keyboard16(*m, 0x00).ax, 0x1E00 + 'a' + i) << i;
  EXPECT_FALSE(m->keyboard().Pending());
}

TEST(BiosKeyboardTest, AWaitingReadTakesAKeyThatArrivesLater) {
  auto m = VirtualMachine();
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m->keyboard().Press(0x1C0D);
  });
  EXPECT_EQ(Keyboard16(*m, 0x00).ax, 0x1C0D);
  typist.join();
}

TEST(BiosKeyboardTest, ArrivingKeysGoThroughTheKeyboardInterruptVector) {
  auto m = VirtualMachine();
  Hook::Install(*m, 0x09);
  EXPECT_TRUE(Keyboard16(*m, 0x01).zero());
  EXPECT_EQ(Hook::calls, 0) << "no key, no interrupt";
  m->keyboard().Press(0x3920);
  EXPECT_EQ(Keyboard16(*m, 0x00).ax, 0x3920);
  EXPECT_EQ(Hook::calls, 1);
}

TEST(DosPrintStringTest, TheTextGoesOnTheScreenAtTheCursorOfTheActivePage) {
  auto m = VirtualMachine();
  Regs page;
  page.ax = 0x0501;
  m->Int(0x10, page);
  Regs cursor;
  cursor.ax = 0x0200;
  cursor.bx = 0x0100;
  cursor.dx = 0x0A18;  // row 10, column 24
  m->Int(0x10, cursor);
  const uint16_t seg = m->psp();
  const char text[] = "ab$c";
  for (size_t i = 0; i < sizeof text; ++i) m->memory().Write<char>(FarPtr{uint16_t(0x80 + i), seg}, text[i]);
  Regs r;
  r.set_ah(0x09);
  r.ds = seg;
  r.dx = 0x80;
  m->Int(0x21, r);
  TextSnapshot s;
  m->video().SnapshotText(&s);
  EXPECT_EQ(s.cells[10 * 80 + 24] & 0xFF, 'a');
  EXPECT_EQ(s.cells[10 * 80 + 25] & 0xFF, 'b');
  EXPECT_EQ(s.cells[10 * 80 + 26] & 0xFF, ' ') << "the text ends at the $";
  EXPECT_EQ(s.cursor_column, 26);
}

// The handler runs on another thread (as the timer thread delivers IRQ0) and is slow;
// cli must not return while it runs.
TEST(InterruptFlagTest, CliWaitsForARunningTimerHandler) {
  auto m = VirtualMachine();
  static std::atomic<bool> entered, finished;
  entered = finished = false;
  struct Slow {
    static void Handler(Regs&) {
      entered = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
    }
  };
  {
    CodeTable::SegmentScope code(m->code(), m->psp());
    m->SetVector(0x08, m->code().FarOf<InterruptHandler>(Slow::Handler));
  }
  std::thread timer([&] { m->AdvanceTicks(1); });
  while (!entered) std::this_thread::yield();
  m->DisableInterrupts();
  EXPECT_TRUE(finished);
  m->EnableInterrupts();
  timer.join();
}

}  // namespace
}  // namespace vt
