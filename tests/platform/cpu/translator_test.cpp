// What only the translator does: drop exactly the blocks a write into code touched,
// keep SP 16 bits wide where it checks a run of stack accesses once, and hand over
// flags it never took into its flags word.
#include <memory>
#include <string>

#include "tests/platform/cpu/cpu_fixture.h"

namespace vt::cpu {
namespace {

class TranslatorTest : public CpuTest {};

TEST_P(TranslatorTest, WritesIntoCodeDropOnlyTheBlocksTheyTouch) {
  // Entry 0 calls `first` and `second`; entry 100h patches `second`'s immediate. The
  // JMPs keep each callee a block of its own (not translated into its caller's).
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
      "jmp $ + 2\n"
      "ret\n"
      "times 0x300 - ($ - $$) db 0x90\n"
      "second: mov ah, 0x22\n"
      "jmp $ + 2\n"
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

// The flags a program leaves in SI, and AX and CX, on a processor of the engine given.
struct AfterExit {
  uint16_t flags, ax, cx;
  bool operator==(const AfterExit&) const = default;
};

class FlagHandoverTest : public CpuTest {
 protected:
  AfterExit RunOn(Engine engine, const std::string& source) {
    cpu_.reset();
    cpu_ = std::make_unique<Cpu>(*machine_, engine);
    Place(uint32_t(kCode) * 16, Assemble(source));
    EXPECT_FALSE(cpu_->LoadSegment(kSS, kStack));
    cpu_->set_reg(kSP, 0xFFFE);
    EXPECT_EQ(cpu_->CallFar(kCode, 0, {}).kind, RunResult::kReturned) << source;
    return {uint16_t(cpu_->reg(kSI) & (flag::kArithmeticLow | flag::kOverflow)), cpu_->reg(kAX), cpu_->reg(kCX)};
  }
  // `producer`, then a store into the running block's own code, which leaves the block
  // for the interpreter just after the producer.
  AfterExit RunWithExitAfter(Engine engine, const std::string& producer) {
    return RunOn(engine, "mov dx, cs\nmov ds, dx\nmov bx, slot\nmov ax, 0x7FF8\nmov cx, 0x8019\njmp next\n"
                         "next: " + producer + "\nmov [bx], dl\npushf\npop si\nretf\nslot: db 0");
  }
};

TEST_P(FlagHandoverTest, AnExitAfterAProducerHandsOverItsFlags) {
  // Operations whose flags the exit takes again from their operands, and some it cannot
  // (ADC, INC, ADD of a register to itself).
  for (const char* producer : {"add ax, cx", "sub ax, cx", "sub cx, cx", "xor ax, cx", "xor ax, ax", "and ax, cx",
                               "or cx, ax", "cmp ax, cx", "test ax, cx", "neg ax", "add ax, 0x7FFF",
                               "sub cl, 0x81", "add ah, cl", "xor ch, al", "test al, 0x18", "stc\nadc ax, cx",
                               "inc ax", "add ax, ax", "add ax, cx\nmov cx, 0"}) {
    const AfterExit translated = RunWithExitAfter(Engine::kTranslator, producer);
    EXPECT_EQ(translated, RunWithExitAfter(Engine::kInterpreter, producer)) << producer;
  }
}

TEST_P(FlagHandoverTest, ALoopLeftAfterIncOrDecHandsOverTheCarryOfTheProducerBefore) {
  // The loop's last pass leaves by the Jcc's other path, which reads every flag: CF as
  // the producer before the INC or DEC left it (taken again from its operands, or from
  // the flags word where the INC or DEC changed them). The same for a Jcc whose target
  // reads CF alone.
  for (const char* step : {"stc\ncmp bx, bx\ninc di\njg .on\n.on: adc ax, dx\njcxz .t\n.t: dec cx", "add ax, 1\ndec cx", "sub ax, 2\ninc dx", "sub cx, 0\ndec cx", "cmp ax, 3\ndec cl",
                           "add ax, 0x8000\nmov ax, 2\ndec cx"}) {
    const std::string source = std::string("mov cx, 3\nmov dx, 0xFFFD\nmov ax, 0xFFFE\njmp next\nnext: ") + step +
                               "\njnz next\npushf\npop si\nretf";
    const AfterExit translated = RunOn(Engine::kTranslator, source);
    EXPECT_EQ(translated, RunOn(Engine::kInterpreter, source)) << step;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, TranslatorTest, testing::Values(Engine::kTranslator), EngineTestName);
INSTANTIATE_TEST_SUITE_P(Engines, FlagHandoverTest, testing::Values(Engine::kTranslator), EngineTestName);

}  // namespace
}  // namespace vt::cpu
