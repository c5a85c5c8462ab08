// What only the translator does: drop exactly the blocks a write into code touched.
#include "tests/cpu/cpu_fixture.h"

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
  // The patching block came, `second` went.
  EXPECT_EQ(cpu_->TranslatedBlocks(), before);
  ASSERT_EQ(cpu_->CallFar(kCode, 0, {}).kind, RunResult::kReturned);
  EXPECT_EQ(cpu_->reg(kAX), 0x4211);
  // Only `second` was translated again.
  EXPECT_EQ(cpu_->TranslatedBlocks(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, TranslatorTest, testing::Values(Engine::kTranslator), EngineTestName);

}  // namespace
}  // namespace vt::cpu
