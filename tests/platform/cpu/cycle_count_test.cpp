// The interpreter's count of processor clocks by each model's timing columns: each
// case runs two snippets and compares their clocks, so the parts they share (the
// set-up, the closing RETF) cancel out.
#include <cstring>
#include <string>

#include "platform/cpu/instruction_forms.h"
#include "tests/platform/cpu/cpu_fixture.h"

namespace vt::cpu {
namespace {

constexpr uint16_t kCode = 0x2000, kStack = 0x3000, kData = 0x4000;

// Runs `source` (ending with RETF) at 2000:0000 on the interpreter of a machine with
// `processor`, DS = ES = 4000h over zeroed memory; the clocks it counted.
uint64_t CyclesOf(const char* processor, const std::string& source, bool count = true) {
  MachineProfile profile;
  profile.virtual_clock = true;
  profile.processor = processor;
  auto machine = Machine::Create(profile);
  Cpu cpu(*machine, Engine::kInterpreter);
  EXPECT_FALSE(cpu.LoadSegment(kSS, kStack));
  EXPECT_FALSE(cpu.LoadSegment(kDS, kData));
  EXPECT_FALSE(cpu.LoadSegment(kES, kData));
  cpu.set_reg(kSP, 0xFFFE);
  const std::vector<uint8_t> bytes = Assemble(source);
  std::memcpy(machine->memory().Span(uint32_t(kCode) * 16, uint32_t(bytes.size())), bytes.data(), bytes.size());
  cpu.FlushCode();
  cpu.CountCycles(count);
  const RunResult result = cpu.CallFar(kCode, 0, {});
  EXPECT_EQ(result.kind, RunResult::kReturned) << "fault " << int(result.fault.vector) << " at " << result.fault.ip;
  const uint64_t cycles = cpu.TakeCycles();
  EXPECT_EQ(cpu.cycles(), 0u);
  return cycles;
}

struct CycleCase {
  const char* what;
  const char* processor_a;
  const char* source_a;
  const char* processor_b;
  const char* source_b;
  int64_t a_minus_b;
};

TEST(CycleCountTest, DynamicPartsFollowTheOperandsAndTheModel) {
  const CycleCase cases[] = {
      {"REP STOSB: 10 clocks per byte on the 8086", "8086", "mov cx, 10\nrep stosb\nretf", "8086",
       "mov cx, 0\nrep stosb\nretf", 100},
      {"REP STOSB: 3 per byte on the 80286", "80286", "mov cx, 10\nrep stosb\nretf", "80286",
       "mov cx, 0\nrep stosb\nretf", 30},
      {"REPNE SCASB stops at the first zero", "8086", "xor al, al\nmov cx, 10\nrepne scasb\nretf", "8086",
       "xor al, al\nmov cx, 1\nrepne scasb\nretf", 0},
      {"shift by CL: 4 per bit on the 8086", "8086", "mov cl, 5\nshl ax, cl\nretf", "8086",
       "mov cl, 1\nshl ax, cl\nretf", 16},
      {"shift by CL: 1 per bit on the 80286", "80286", "mov cl, 5\nshl ax, cl\nretf", "80286",
       "mov cl, 1\nshl ax, cl\nretf", 4},
      {"a taken branch to an even target", "8086", "xor ax, ax\njz next\nnext:\nretf", "8086",
       "xor ax, ax\njnz next\nnext:\nretf", 12},
      {"a taken branch to an odd target, over a NOP", "8086", "xor ax, ax\njz next\nnop\nnext:\nretf", "8086",
       "xor ax, ax\njnz next\nnop\nnext:\nretf", 12 + 2 - 3},
      {"LOOP taken until CX is 0", "8086", "mov cx, 3\nback:\nloop back\nretf", "8086",
       "mov cx, 1\nback:\nloop back\nretf", 2 * 17},
      {"a word at an odd address on the 8086", "8086", "mov ax, [1]\nretf", "8086", "mov ax, [0]\nretf", 4},
      {"a word at an odd address on the 80286", "80286", "mov ax, [1]\nretf", "80286", "mov ax, [0]\nretf", 2},
      {"the 8088's byte bus: a word moves as two bytes", "8088", "mov ax, [bx]\nretf", "8086",
       "mov ax, [bx]\nretf", 4 + 2 * 4},
      {"the 8088: a byte operand as on the 8086, a NOP waits for its byte, RETF's two words", "8088",
       "mov al, [bx]\nnop\nretf", "8086", "mov al, [bx]\nnop\nretf", 1 + 2 * 4},
      {"the 8086's effective address: BP+SI+disp over BX", "8086", "mov al, [bp+si+2]\nretf", "8086",
       "mov al, [bx]\nretf", 12 - 5},
  };
  for (const CycleCase& c : cases)
    EXPECT_EQ(int64_t(CyclesOf(c.processor_a, c.source_a)) - int64_t(CyclesOf(c.processor_b, c.source_b)),
              c.a_minus_b)
        << c.what;
}

TEST(CycleCountTest, NothingIsCountedWithCountingOff) {
  EXPECT_GT(CyclesOf("8086", "mov cx, 10\nrep stosb\nretf"), 100u);
  EXPECT_EQ(CyclesOf("8086", "mov cx, 10\nrep stosb\nretf", false), 0u);
}

TEST(CycleCountTest, EveryFormAModelDecodesHasClocksInItsColumn) {
  for (const char* name : {"8086", "8088", "80186", "80188", "V20", "V30", "80286", "80386", "80486"}) {
    const ProcessorModel model = *ProcessorModel::FromName(name);
    for (uint16_t id = 0; id < uint16_t(HandlerId::kCount); ++id) {
      const HandlerId h = HandlerId(id);
      if (h == HandlerId::continue_ || h == HandlerId::fetch_fault || h == HandlerId::invalid ||
          h == HandlerId::no_coprocessor || !FormOf(h).In(model.instruction_set()))
        continue;
      DecodedInstruction d;
      d.handler = h;
      EXPECT_GT(TimingOf(d, model).clocks, 0u) << name << " form " << id;
    }
  }
}

}  // namespace
}  // namespace vt::cpu
