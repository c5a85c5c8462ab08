// Each processor model runs guest code as its chip does, on both engines: the forms the
// 8086 reads otherwise, what PUSH SP and PUSHF store, shifts by all of CL, the decimal
// adjusts, the wrap at 1 MiB, and interrupts and exceptions taken through the vector
// table into guest code.
#include <string>

#include "tests/platform/cpu/cpu_fixture.h"

namespace vt::cpu {
namespace {

class ProcessorModelTest : public testing::TestWithParam<Engine> {
 protected:
  static constexpr uint16_t kCode = 0x2000, kStack = 0x3000;

  // Runs `source` (ending with RETF; 8086 code wherever an 8086 runs it) at 2000:0000
  // on a machine with `processor`;
  // DS = ES = 0, so a snippet can set vectors. Returns AX.
  uint16_t Run(const char* processor, const std::string& source, uint16_t code = kCode) {
    cpu_.reset();
    machine_.reset();
    MachineProfile profile;
    profile.virtual_clock = true;
    profile.processor = processor;
    machine_ = Machine::Create(profile);
    machine_->memory().SetA20(true);  // no matter to the 8086 family, which has no A20 gate
    cpu_ = std::make_unique<Cpu>(*machine_, GetParam());
    EXPECT_FALSE(cpu_->LoadSegment(kSS, kStack));
    EXPECT_FALSE(cpu_->LoadSegment(kDS, 0));
    EXPECT_FALSE(cpu_->LoadSegment(kES, 0));
    cpu_->set_reg(kSP, 0xFFFE);
    const uint16_t at = code;
    const std::vector<uint8_t> bytes = Assemble(source);
    std::memcpy(machine_->memory().Span(uint32_t(at) * 16, uint32_t(bytes.size())), bytes.data(), bytes.size());
    cpu_->FlushCode();
    const RunResult result = cpu_->CallFar(at, 0, {});
    EXPECT_EQ(result.kind, RunResult::kReturned) << "fault " << int(result.fault.vector) << " at " << result.fault.ip;
    return cpu_->reg(kAX);
  }

  std::unique_ptr<Machine> machine_;
  std::unique_ptr<Cpu> cpu_;
};

struct ModelCase {
  const char* what;
  const char* source;
  uint16_t ax_8086, ax_80186, ax_80286;
};

TEST_P(ProcessorModelTest, EachModelGivesItsChipsResult) {
  const ModelCase cases[] = {
      {"shift by all of CL", "mov cl, 33\nmov ax, 1\nshl ax, cl\nretf", 0, 2, 2},
      {"shift of a byte by 9", "mov cl, 9\nmov ax, 0x00FF\nshr al, cl\nretf", 0, 0, 0},
      {"PUSH SP", "mov bx, sp\npush sp\npop ax\nsub ax, bx\nretf", 0xFFFE, 0xFFFE, 0},
      // ADD SP keeps the translator's stack guard off the push.
      {"PUSH SP unguarded", "mov bx, sp\nadd sp, 0\npush sp\npop ax\nsub ax, bx\nretf", 0xFFFE, 0xFFFE, 0},
      {"FLAGS bits 12-15", "pushf\npop ax\nand ax, 0xF000\nretf", 0xF000, 0xF000, 0},
      {"POPF of IOPL and NT in real mode", "mov ax, 0x7000\npush ax\npopf\npushf\npop ax\nand ax, 0x7000\nretf",
       0x7000, 0x7000, 0},
      {"AAA", "mov ax, 0xFFFF\naaa\nretf", 0x0005, 0x0005, 0x0105},
      {"AAS", "mov ah, 0x10\nsahf\nmov ax, 0x0203\naas\nretf", 0x010D, 0x010D, 0x000D},
      {"DAA with AF set", "mov ah, 0x10\nsahf\nmov ax, 0x009A\ndaa\nretf", 0x00A0, 0x0000, 0x0000},
      // 6Ah: JPE on the 8086 (taken after XOR: skips the MOV), PUSH imm8 from the 80186 on.
      {"60h-6Fh", "mov bx, sp\nxor ax, ax\ndb 0x6A, 3\nmov ax, 1\nmov sp, bx\nretf", 0, 1, 1},
      // The byte at FFFF:0510 is the byte at 0000:0500 where the address bus ends at 1 MiB;
      // the 80286 with its A20 line on reaches the HMA.
      {"wrap at 1 MiB", "mov byte [0x500], 0\nmov ax, 0xFFFF\nmov ds, ax\nmov byte [0x510], 0x5A\nxor ax, ax\n"
                        "mov ds, ax\nmov al, [0x500]\nretf",
       0x5A, 0x5A, 0},
  };
  const char* const models[3] = {"8086", "80186", "80286"};
  for (const ModelCase& c : cases) {
    const uint16_t expected[3] = {c.ax_8086, c.ax_80186, c.ax_80286};
    for (int m = 0; m < 3; ++m) EXPECT_EQ(Run(models[m], c.source), expected[m]) << c.what << " on " << models[m];
  }
}

TEST_P(ProcessorModelTest, InterruptsAndExceptionsEnterGuestHandlersThroughTheTable) {
  // INT 60h into guest code and back with IRET; CX counts the handler's runs.
  const char* const int_n =
      "mov word [0x180], handler\nmov [0x182], cs\nxor cx, cx\nint 0x60\nretf\n"
      "handler: inc cx\nmov ax, cx\niret";
  for (const char* model : {"8088", "80286"}) EXPECT_EQ(Run(model, int_n), 1) << model;
  // A divide error: the 8086 returns past the DIV, the 80286 to it (the handler makes
  // the divisor 2, so the DIV then goes through).
  const char* const divide =
      "mov word [0], handler\nmov [2], cs\nxor bx, bx\nxor cx, cx\nmov ax, 10\nxor dx, dx\ndiv bx\n"
      "mov ch, cl\nxor cl, cl\nor ax, cx\nretf\n"
      "handler: inc cx\nmov bx, 2\niret";
  EXPECT_EQ(Run("8086", divide), 0x010A);
  EXPECT_EQ(Run("80286", divide), 0x0105);
  // IDIV's most negative quotient is a divide error on the 8086 only.
  const char* const idiv =
      "mov word [0], handler\nmov [2], cs\nmov ax, 0xFF80\nmov bl, 1\nidiv bl\nretf\n"
      "handler: mov ax, 0xDEAD\niret";
  EXPECT_EQ(Run("8088", idiv), 0xDEAD);
  EXPECT_EQ(Run("80286", idiv) & 0xFF, 0x80);
}

TEST_P(ProcessorModelTest, AWriteAboveOneMegabyteReachesTheCodeItWrapsTo) {
  // Code at 0060:0000; DS = FFFF puts the NOP's byte 1 MiB higher, which on the 8086 is
  // the NOP itself: it becomes INC AX and runs as such.
  const char* const source =
      "mov ax, 0xFFFF\nmov ds, ax\nmov byte [target + 0x610], 0x40\nxor ax, ax\ntarget: nop\nretf";
  EXPECT_EQ(Run("8088", source, 0x0060), 1);
  EXPECT_EQ(Run("80286", source, 0x0060), 0);  // its A20 line on: the byte lands in the HMA
}

INSTANTIATE_TEST_SUITE_P(Engines, ProcessorModelTest, testing::Values(Engine::kInterpreter, Engine::kTranslator),
                         EngineTestName);

}  // namespace
}  // namespace vt::cpu
