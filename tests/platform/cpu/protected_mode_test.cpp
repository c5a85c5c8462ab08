// 16-bit protected mode: segment loads go through the descriptor table and are
// checked; accesses outside a segment are faults, never host accesses.
#include <string>

#include "platform/cpu/descriptor.h"
#include "tests/platform/cpu/cpu_fixture.h"

namespace vt::cpu {
namespace {

constexpr uint8_t kDataAccess = SegmentDescriptor::kDataAccess;
constexpr uint8_t kCodeAccess = SegmentDescriptor::kCodeAccess;

class ProtectedModeTest : public CpuTest {
 protected:
  static constexpr uint32_t kTable = 0x50000;
  enum Selector : uint16_t {
    kCodeSel = 0x08, kDataSel = 0x10, kStackSel = 0x18, kSmall = 0x20, kReadOnly = 0x28, kAbsent = 0x30,
    kSystem = 0x38, kExecuteOnly = 0x40, kExpandDown = 0x48, kPastMemory = 0x50, kOtherCode = 0x58,
    kTableAlias = 0x60, kBeyondTable = 0x70,
  };

  void SetUp() override {
    CpuTest::SetUp();
    Describe(kCodeSel, uint32_t(CpuTest::kCode) * 16, 0xFFFF, kCodeAccess);
    Describe(kDataSel, uint32_t(CpuTest::kData) * 16, 0xFFFF, kDataAccess);
    Describe(kStackSel, uint32_t(CpuTest::kStack) * 16, 0xFFFF, kDataAccess);
    Describe(kSmall, uint32_t(CpuTest::kData) * 16, 0x000F, kDataAccess);
    Describe(kReadOnly, uint32_t(CpuTest::kData) * 16, 0xFFFF, kDataAccess & ~SegmentDescriptor::kWritable);
    Describe(kAbsent, uint32_t(CpuTest::kData) * 16, 0xFFFF, kDataAccess & ~SegmentDescriptor::kPresent);
    Describe(kSystem, uint32_t(CpuTest::kData) * 16, 0xFFFF, 0x82);
    Describe(kExecuteOnly, uint32_t(CpuTest::kCode) * 16, 0xFFFF, kCodeAccess & ~SegmentDescriptor::kReadable);
    Describe(kExpandDown, uint32_t(CpuTest::kData) * 16, 0x0FFF, kDataAccess | SegmentDescriptor::kExpandDown);
    Describe(kPastMemory, machine_->memory().size() - 0x100, 0x0FFF, kDataAccess);
    Describe(kOtherCode, 0x60000, 0xFFFF, kCodeAccess);
    Describe(kTableAlias, kTable, 0x6F, kDataAccess);
    cpu_->EnterProtectedMode(DescriptorTableRegister{kTable, 0x6F});
    ASSERT_FALSE(cpu_->LoadSegment(kSS, kStackSel));
    ASSERT_FALSE(cpu_->LoadSegment(kDS, kDataSel));
    ASSERT_FALSE(cpu_->LoadSegment(kES, kDataSel));
    code_value_ = kCodeSel;
  }
  void Describe(uint16_t selector, uint32_t base, uint16_t limit, uint8_t access) {
    SegmentDescriptor d;
    d.set_base(base);
    d.limit = limit;
    d.access = access;
    machine_->memory().Write(kTable + selector, d);
  }
};

TEST_P(ProtectedModeTest, SegmentLoadsAreCheckedAgainstTheirDescriptors) {
  struct Case {
    SegReg reg;
    uint16_t selector;
    uint8_t vector;  // 0: the load succeeds
    uint16_t error_code;
  } cases[] = {
      {kDS, 0x0000, 0, 0},                                                   // null: allowed in DS
      {kDS, kReadOnly, 0, 0},
      {kDS, kCodeSel, 0, 0},                                                 // readable code
      {kDS, kBeyondTable, CpuFault::kGeneralProtection, kBeyondTable},
      {kDS, kBeyondTable | 4, CpuFault::kGeneralProtection, kBeyondTable | 4},  // no local table
      {kDS, kSystem, CpuFault::kGeneralProtection, kSystem},
      {kDS, kExecuteOnly, CpuFault::kGeneralProtection, kExecuteOnly},
      {kDS, kAbsent, CpuFault::kSegmentNotPresent, kAbsent},
      {kDS, kPastMemory, CpuFault::kGeneralProtection, kPastMemory},
      {kDS, kDataSel | 3, CpuFault::kGeneralProtection, kDataSel},          // RPL 3 above DPL 0
      {kSS, 0x0000, CpuFault::kGeneralProtection, 0},
      {kSS, kReadOnly, CpuFault::kGeneralProtection, kReadOnly},
      {kSS, kCodeSel, CpuFault::kGeneralProtection, kCodeSel},
      {kSS, kAbsent, CpuFault::kStack, kAbsent},
      {kCS, kDataSel, CpuFault::kGeneralProtection, kDataSel},
      {kCS, 0x0000, CpuFault::kGeneralProtection, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "segment " << int(c.reg) << " selector " << std::hex << c.selector);
    const auto fault = cpu_->LoadSegment(c.reg, c.selector);
    if (c.vector == 0) {
      EXPECT_FALSE(fault);
      EXPECT_EQ(cpu_->segment(c.reg), c.selector);
    } else {
      ASSERT_TRUE(fault);
      EXPECT_EQ(fault->vector, c.vector);
      EXPECT_EQ(fault->error_code, c.error_code);
    }
  }
}

TEST_P(ProtectedModeTest, AccessesOutsideTheSegmentFault) {
  struct Case {
    const char* source;
    bool faults;
  } cases[] = {
      {"mov ax, 0x20\nmov es, ax\nmov ax, [es:0x0E]", false},  // last word of a 16-byte segment
      {"mov ax, 0x20\nmov es, ax\nmov ax, [es:0x0F]", true},
      {"mov ax, 0x20\nmov es, ax\nmov al, [es:0x10]", true},
      {"mov ax, 0x48\nmov es, ax\nmov al, [es:0x1000]", false},  // expand-down: above the limit
      {"mov ax, 0x48\nmov es, ax\nmov al, [es:0x0FFF]", true},
      {"mov ax, 0x28\nmov es, ax\nmov al, [es:0]", false},       // read-only: reading is fine
      {"mov ax, 0x28\nmov es, ax\nmov [es:0], al", true},
      {"mov [cs:0], al", true},                                  // code is never writable
      {"xor ax, ax\nmov es, ax\nmov al, [es:0]", true},          // the null selector
      {"mov ax, 0x20\nmov es, ax\nmov di, 8\nmov cx, 16\nrep stosb", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    ASSERT_FALSE(cpu_->LoadSegment(kES, kDataSel));
    const RunResult r = Run(std::string(c.source) + "\nretf");
    if (!c.faults) {
      EXPECT_EQ(r.kind, RunResult::kReturned);
    } else {
      ASSERT_EQ(r.kind, RunResult::kFault);
      EXPECT_EQ(r.fault.vector, CpuFault::kGeneralProtection);
      EXPECT_EQ(r.fault.cs, kCodeSel);
    }
    cpu_->set_reg(kSP, 0xFFFE);
  }
}

TEST_P(ProtectedModeTest, FarCallsAndReturnsLoadCodeDescriptors) {
  Place(0x60000, Assemble("mov ax, cs\nretf"));
  const RunResult r = Run("call 0x58:0\nmov bx, cs\nretf");
  ASSERT_EQ(r.kind, RunResult::kReturned);
  EXPECT_EQ(cpu_->reg(kAX), kOtherCode);
  EXPECT_EQ(cpu_->reg(kBX), kCodeSel);
  EXPECT_EQ(cpu_->reg(kSP), 0xFFFE);
  const RunResult to_data = Run("call 0x10:0\nretf");
  ASSERT_EQ(to_data.kind, RunResult::kFault);
  EXPECT_EQ(to_data.fault.error_code, kDataSel);
  EXPECT_EQ(cpu_->reg(kSP), 0xFFFA);  // only the host's return address is on the stack
}

TEST_P(ProtectedModeTest, DescriptorsChangedInMemoryTakeEffectAtTheNextLoad) {
  ASSERT_EQ(Run("mov ax, 0x20\nmov es, ax\nmov ax, [es:0x0E]\nretf").kind, RunResult::kReturned);
  Describe(kSmall, uint32_t(CpuTest::kData) * 16, 0x0007, kDataAccess);
  const RunResult r = Run("mov ax, 0x20\nmov es, ax\nmov ax, [es:0x0E]\nretf");
  EXPECT_EQ(r.kind, RunResult::kFault);
}

TEST_P(ProtectedModeTest, DescriptorsTheProgramChangesTakeEffectAtItsNextLoadAndReturn) {
  // Through DS on the table, each pass writes ES's limit and then reloads ES: 0Fh
  // again, then 7, so that the word at 0Eh faults in the third pass.
  const RunResult load = Run(
      "mov ax, 0x60\nmov ds, ax\nmov ax, 0x20\nmov es, ax\nmov cx, 3\njmp again\n"
      "again: mov ax, [es:0x0E]\n"
      "mov bx, cx\n"
      "mov dl, [cs:bx + limits]\n"
      "mov [0x20], dl\n"
      "mov es, [cs:selector]\n"
      "loop again\n"
      "retf\n"
      "selector: dw 0x20\n"
      "limits: db 0, 0, 7, 0x0F");
  ASSERT_EQ(load.kind, RunResult::kFault);
  EXPECT_EQ(load.fault.vector, CpuFault::kGeneralProtection);
  EXPECT_EQ(cpu_->reg(kCX), 1);
  cpu_->set_reg(kSP, 0xFFFE);
  // In the third call the callee makes its caller's code execute-only: back there,
  // reading it faults.
  const uint8_t readable = kCodeAccess | SegmentDescriptor::kAccessed;
  const uint8_t execute_only = readable & ~SegmentDescriptor::kReadable;
  Place(0x60000, Assemble("mov bx, cx\nmov dl, [cs:bx + access]\nmov [es:0x0D], dl\nretf\naccess: db 0, " +
                          std::to_string(execute_only) + ", " + std::to_string(readable) + ", " +
                          std::to_string(readable)));
  const RunResult back = Run("mov ax, 0x60\nmov es, ax\nmov cx, 3\njmp go\n"
                             "go: call 0x58:0\nmov ax, [cs:0]\nloop go\nretf");
  ASSERT_EQ(back.kind, RunResult::kFault);
  EXPECT_EQ(back.fault.vector, CpuFault::kGeneralProtection);
  EXPECT_EQ(back.fault.cs, kCodeSel);
  EXPECT_EQ(cpu_->reg(kCX), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProtectedModeTest, testing::Values(Engine::kInterpreter, Engine::kTranslator),
                         EngineTestName);

}  // namespace
}  // namespace vt::cpu
