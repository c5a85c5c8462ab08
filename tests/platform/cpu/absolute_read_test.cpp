// INT 25h from machine code: the flags word the INT pushed stays on the stack.
#include "tests/platform/cpu/cpu_fixture.h"

namespace vt::cpu {
namespace {

TEST_P(CpuTest, AnAbsoluteReadLeavesTheFlagsOfTheIntOnTheStack) {
  const RunResult r = Run(
      "mov ax, 25\n"  // Z:, no such drive
      "mov cx, 1\nxor dx, dx\nxor bx, bx\n"
      "std\nclc\nint 0x25\n"
      "pop bx\ncld\nretf");
  ASSERT_EQ(r.kind, RunResult::kReturned);
  EXPECT_EQ(cpu_->reg(kAX), 0x0101);
  EXPECT_TRUE(Flags() & flag::kCarry);               // the read's own result
  EXPECT_EQ(cpu_->reg(kBX) & 0x0401, 0x0400);        // the flags at the INT: DF set, CF clear
  EXPECT_EQ(cpu_->reg(kSP), 0xFFFE);
}

}  // namespace
}  // namespace vt::cpu
