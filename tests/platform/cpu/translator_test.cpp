// What only the translator does: drop exactly the blocks a write into code touched,
// and keep SP 16 bits wide where it checks a run of stack accesses once.
#include "tests/platform/cpu/cpu_fixture.h"

namespace vt::cpu {
namespace {

class TranslatorTest : public CpuTest {};

TEST_P(TranslatorTest, WritesIntoCodeDropOnlyTheBlocksTheyTouch) {
  // Entry 0 calls `first` and `second`; entry 100h patches `second`'s immediate.
  Place(uint32_t(kCode) * 16, Assemble(
      "call first\n"
      "mov bl, al\n"
      "call second\n"
      "retf\n"
      "times 0x100 - ($ - $$) db 0x90\n"
      "mov byte [cs:second + 1], 0x42\n"
      "retf\n"
      "times 0x200 - ($ - $$) db 0x90\n"
      "first: mov al, 0x11\n"
      "ret\n"
      "times 0x300 - ($ - $$) db 0x90\n"
      "second: mov ah, 0x22\n"
      "ret"));
  ASSERT_EQ(cpu_->CallFar(kCode, 0, {}).kind, RunResult::kReturned);
  EXPECT_EQ(cpu_->reg(kAX), 0x2211);
  const size_t before = cpu_->TranslatedBlocks();
  ASSERT_EQ(cpu_->CallFar(kCode, 0x100, {}).kind, RunResult::kReturned);
  // The patching block came; `second` went, and the block calling it, which relies on
  // what `second` does with the flags.
  EXPECT_EQ(cpu_->TranslatedBlocks(), before - 1);
  ASSERT_EQ(cpu_->CallFar(kCode, 0, {}).kind, RunResult::kReturned);
  EXPECT_EQ(cpu_->reg(kAX), 0x4211);
  // Only those two were translated again.
  EXPECT_EQ(cpu_->TranslatedBlocks(), before + 1);
}

TEST_P(TranslatorTest, PushesIntoTheRunningBlockGoThroughTheInterpreter) {
  // With the stack in the code segment, the first push of `next` overwrites itself and
  // the push after it with NOPs: the second push never runs, and the second run finds
  // neither.
  Place(uint32_t(kCode) * 16, Assemble(
      "mov bx, ss\n"
      "mov cx, sp\n"
      "mov ax, cs\n"
      "mov ss, ax\n"
      "mov sp, next + 2\n"
      "mov ax, 0x9090\n"
      "jmp next\n"
      "next: push ax\n"
      "push ax\n"
      "mov dx, sp\n"
      "mov ss, bx\n"
      "mov sp, cx\n"
      "retf"));
  ASSERT_EQ(cpu_->CallFar(kCode, 0, {}).kind, RunResult::kReturned);
  const uint16_t next = cpu_->reg(kDX);
  EXPECT_EQ(machine_->memory().Read<uint16_t>(uint32_t(kCode) * 16 + next), 0x9090);
  ASSERT_EQ(cpu_->CallFar(kCode, 0, {}).kind, RunResult::kReturned);
  EXPECT_EQ(cpu_->reg(kDX), next + 2);
}

TEST_P(TranslatorTest, StackAccessesAtTheTopOfTheSegmentWrapSP) {
  // A pop of the last word takes SP to 0, the push after it back to FFFEh; the block
  // after the second pop finds SP at 0, also when the second run goes from block to
  // block without the run loop.
  const uint32_t stack = uint32_t(kStack) * 16;
  machine_->memory().Write<uint16_t>(stack + 0xFFFE, 0x1234);
  machine_->memory().Write<uint16_t>(stack, 0x9ABC);
  ASSERT_EQ(Run("mov dx, sp\nmov bx, 0x5678\nmov sp, 0xFFFE\njmp next\n"
                "next: pop ax\npush bx\npop si\njmp more\n"
                "more: pop cx\npush bx\nmov sp, dx\nretf")
                .kind,
            RunResult::kReturned);
  machine_->memory().Write<uint16_t>(stack + 0xFFFE, 0x1234);
  machine_->memory().Write<uint16_t>(stack, 0x9ABC);
  ASSERT_EQ(cpu_->CallFar(kCode, 0, {}).kind, RunResult::kReturned);
  EXPECT_EQ(cpu_->reg(kAX), 0x1234);
  EXPECT_EQ(cpu_->reg(kSI), 0x5678);
  EXPECT_EQ(cpu_->reg(kCX), 0x9ABC);
  EXPECT_EQ(machine_->memory().Read<uint16_t>(stack + 0xFFFE), 0x5678);
  EXPECT_EQ(machine_->memory().Read<uint16_t>(stack), 0x5678);
  // PUSH SP stores SP from before the push.
  ASSERT_EQ(Run("jmp next\nnext: push sp\npop ax\nmov dx, sp\nretf").kind, RunResult::kReturned);
  EXPECT_EQ(cpu_->reg(kAX), cpu_->reg(kDX));
}

INSTANTIATE_TEST_SUITE_P(Engines, TranslatorTest, testing::Values(Engine::kTranslator), EngineTestName);

}  // namespace
}  // namespace vt::cpu
