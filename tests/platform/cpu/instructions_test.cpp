// The interpreter in real mode: results and flags, faults, string moves, writes into
// code, the machine's interrupts and ports, and the counts by kind.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/bios/bios_data_area.h"
#include "platform/bios/bios_timer.h"
#include "tests/platform/cpu/cpu_fixture.h"

namespace vt::cpu {
namespace {

using K = InstructionKind;

constexpr uint16_t C = flag::kCarry, P = flag::kParity, A = flag::kAuxiliary, Z = flag::kZero, S = flag::kSign,
                   O = flag::kOverflow;

struct ArithmeticCase {
  const char* source;  // leaves its result in AX
  uint16_t ax;
  uint16_t flags;      // expected values of the flags in `mask`
  uint16_t mask;
};

TEST_P(CpuTest, ArithmeticGivesTheProcessorsResultsAndFlags) {
  const ArithmeticCase cases[] = {
      {"mov ax, 0x7FFF\nadd ax, 1", 0x8000, S | O | A | P, C | P | A | Z | S | O},
      {"mov ax, 5\nsub ax, 7", 0xFFFE, S | C | A, C | P | A | Z | S | O},
      {"mov al, 0x80\nsub al, 1\nxor ah, ah", 0x007F, P | Z, C | P | Z | S},  // flags of the XOR
      {"mov al, 0x80\ncmp al, 1\nlahf", 0x1280, 0, 0},  // AH: AF and the fixed bit
      {"stc\nmov ax, 0xFFFF\nadc ax, 0", 0x0000, C | Z | P | A, C | P | A | Z | S | O},
      {"stc\nmov ax, 0\nsbb ax, 0", 0xFFFF, C | S | P | A, C | P | A | Z | S | O},
      {"stc\nmov ax, 0x7FFF\ninc ax", 0x8000, C | S | O, C | Z | S | O},
      {"clc\nmov ax, 1\ndec ax", 0x0000, Z, C | Z | S | O},
      {"mov ax, 1\nneg ax", 0xFFFF, C | S, C | Z | S},
      {"mov al, 0x81\nrol al, 1\nmov ah, 0", 0x0003, C | O, C | O},
      {"clc\nmov ax, 0x8001\nrcr ax, 1", 0x4000, C | O, C | O},
      {"mov ax, 0x8000\nsar ax, 15", 0xFFFF, S, C | Z | S},
      {"mov ax, 0x4000\nshl ax, 2", 0x0000, C | Z, C | Z | S},
      {"mov ax, 0x1234\nmov cl, 0\nshl ax, cl", 0x1234, 0, 0},
      {"mov al, 0x15\nadd al, 0x27\ndaa\nmov ah, 0", 0x0042, 0, 0},
      {"mov ax, 0x0009\nadd al, 3\naaa", 0x0102, C | A, C | A},
      {"mov ax, 0x1234\nmov bx, 0x100\nmul bx\nmov ax, dx", 0x0012, C | O, C | O},
      {"mov ax, -3\nmov bx, 4\nimul bx", 0xFFF4, 0, C | O},
      {"mov dx, 0\nmov ax, 100\nmov bx, 7\ndiv bx\nshl dx, 8\nor ax, dx", 0x020E, 0, 0},
      {"mov dx, -1\nmov ax, -100\nmov bx, 7\nidiv bx", 0xFFF2, 0, 0},
      {"mov al, 0x80\ncbw", 0xFF80, 0, 0},
      {"mov ax, 7\nimul ax, ax, -2", 0xFFF2, 0, C | O},
      {"mov ax, 0x00FF\ntest al, 0x80", 0x00FF, S, C | Z | S | O},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const RunResult r = Run(std::string(c.source) + "\nretf");
    ASSERT_EQ(r.kind, RunResult::kReturned);
    EXPECT_EQ(cpu_->reg(kAX), c.ax);
    EXPECT_EQ(Flags() & c.mask, c.flags);
  }
}

TEST_P(CpuTest, ProcessorExceptionsStopAtTheFaultingInstruction) {
  struct Case {
    const char* source;
    uint8_t vector;
    uint16_t ip;
  } cases[] = {
      {"nop\nxor bx, bx\ndiv bx", CpuFault::kDivide, 3},
      {"mov ax, 0x8000\ncwd\nmov bx, -1\nidiv bx", CpuFault::kDivide, 7},
      {"mov ax, [0xFFFF]", CpuFault::kGeneralProtection, 0},       // a word at offset FFFFh
      {"mov sp, 1\npush ax", CpuFault::kStack, 3},
      {"nop\ndb 0x0F, 0x0B", CpuFault::kInvalidOpcode, 1},
      {"fld dword [0]", CpuFault::kNoCoprocessor, 0},
      {"mov ax, 5\nbound ax, [cs:bounds]\nbounds: dw 0, 4", CpuFault::kBound, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const RunResult r = Run(std::string(c.source) + "\nretf");
    ASSERT_EQ(r.kind, RunResult::kFault);
    EXPECT_EQ(r.fault.vector, c.vector);
    EXPECT_EQ(r.fault.ip, c.ip);
    EXPECT_EQ(r.fault.cs, kCode);
    EXPECT_EQ(cpu_->ip(), c.ip);
    cpu_->set_reg(kSP, 0xFFFE);
  }
}

TEST_P(CpuTest, RepeatedMovesCopyElementByElement) {
  uint8_t* data = machine_->memory().Span(uint32_t(kData) * 16, 64);
  for (int i = 0; i < 16; ++i) data[i] = uint8_t(0x10 + i);
  // Overlapping upwards by one: the first byte fills the range.
  ASSERT_EQ(Run("cld\nmov si, 0\nmov di, 1\nmov cx, 8\nrep movsb\nretf").kind, RunResult::kReturned);
  for (int i = 0; i <= 8; ++i) EXPECT_EQ(data[i], 0x10) << i;
  EXPECT_EQ(data[9], 0x19);
  EXPECT_EQ(cpu_->reg(kSI), 8);
  EXPECT_EQ(cpu_->reg(kDI), 9);
  EXPECT_EQ(cpu_->reg(kCX), 0);
  // Downwards with the direction flag; then a word fill.
  for (int i = 0; i < 16; ++i) data[i] = uint8_t(i);
  ASSERT_EQ(Run("std\nmov si, 6\nmov di, 14\nmov cx, 4\nrep movsw\ncld\nretf").kind, RunResult::kReturned);
  for (int i = 8; i < 16; ++i) EXPECT_EQ(data[i], i - 8) << i;
  EXPECT_EQ(cpu_->reg(kDI), 6);
  ASSERT_EQ(Run("mov ax, 0xA55A\nmov di, 32\nmov cx, 3\nrep stosw\nretf").kind, RunResult::kReturned);
  for (int i = 32; i < 38; i += 2) EXPECT_EQ(machine_->memory().Read<uint16_t>(uint32_t(kData) * 16 + i), 0xA55A);
  EXPECT_EQ(machine_->memory().Read<uint16_t>(uint32_t(kData) * 16 + 38), 0);
}

TEST_P(CpuTest, RepeatedMovesAndStoresOfEveryShortLengthMatchTheElementOrder) {
  // Each run against the guest's element-by-element order: lengths on both sides of a
  // qword, destinations onto, before, after and apart from the source.
  uint8_t* const data = machine_->memory().Span(uint32_t(kData) * 16, 256);
  for (bool wide : {false, true})
    for (int distance : {0, -1, 1, -2, 2, -7, 7, 8, -9, 9, 80})
      for (uint16_t count : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32}) {
        SCOPED_TRACE(testing::Message() << (wide ? "words" : "bytes") << " distance " << distance << " count "
                                        << count);
        const int size = wide ? 2 : 1;
        if (count * size > 64) continue;
        uint8_t expected[256];
        for (int i = 0; i < 256; ++i) data[i] = expected[i] = uint8_t(i * 7 + 3);
        const int si = 100, di = si + distance;
        for (int e = 0; e < count * size; e += size) {
          uint8_t element[2];
          std::memcpy(element, expected + si + e, size);
          std::memcpy(expected + di + e, element, size);
        }
        const std::string move = std::string("mov si, ") + std::to_string(si) + "\nmov di, " +
                                 std::to_string(di) + "\nmov cx, " + std::to_string(count) +
                                 (wide ? "\nrep movsw" : "\nrep movsb") + "\nretf";
        ASSERT_EQ(Run(move).kind, RunResult::kReturned);
        EXPECT_EQ(0, std::memcmp(data, expected, sizeof expected));
        EXPECT_EQ(cpu_->reg(kSI), si + count * size);
        EXPECT_EQ(cpu_->reg(kDI), di + count * size);
        EXPECT_EQ(cpu_->reg(kCX), 0);
        if (distance != 0) continue;
        for (int e = 0; e < count * size; ++e) expected[di + e] = uint8_t(e % 2 || !wide ? 0xA5 : 0x5A);
        const std::string store = std::string("mov ax, 0xA55A\nmov di, ") + std::to_string(di) + "\nmov cx, " +
                                  std::to_string(count) + (wide ? "\nrep stosw" : "\nmov al, 0xA5\nrep stosb") +
                                  "\nretf";
        ASSERT_EQ(Run(store).kind, RunResult::kReturned);
        EXPECT_EQ(0, std::memcmp(data, expected, sizeof expected));
        EXPECT_EQ(cpu_->reg(kDI), di + count * size);
        EXPECT_EQ(cpu_->reg(kCX), 0);
      }
}

TEST_P(CpuTest, CompareStringStopsAtTheFirstDifference) {
  uint8_t* data = machine_->memory().Span(uint32_t(kData) * 16, 64);
  std::memcpy(data, "abcdefgh", 8);
  std::memcpy(data + 16, "abcdXfgh", 8);
  ASSERT_EQ(Run("cld\nmov si, 0\nmov di, 16\nmov cx, 8\nrepe cmpsb\nretf").kind, RunResult::kReturned);
  EXPECT_EQ(cpu_->reg(kCX), 3);
  EXPECT_EQ(cpu_->reg(kSI), 5);
  EXPECT_FALSE(Flags() & Z);
}

TEST_P(CpuTest, CodeTheProgramRewritesRunsInItsNewForm) {
  // `target` is decoded by the first call, then its immediate is patched.
  const RunResult r = Run(
      "call target\n"
      "mov bl, al\n"
      "mov byte [cs:target + 1], 0x42\n"
      "call target\n"
      "mov ah, bl\n"
      "retf\n"
      "target: mov al, 0x11\n"
      "ret");
  ASSERT_EQ(r.kind, RunResult::kReturned);
  EXPECT_EQ(cpu_->reg(kAX), 0x1142);
}

TEST_P(CpuTest, AWriteIntoTheInstructionsAheadRunsTheirNewForm) {
  // Straight-line code that patches what follows it: the new bytes run, whichever way
  // the engine cut the code into blocks, and each instruction counts once.
  struct Case {
    const char* source;
    uint16_t ax;
    uint64_t instructions;
  };
  const Case cases[] = {
      {"mov byte [cs:patched + 1], 0x42\nnop\npatched: mov al, 0x11\nretf", 0x0042, 4},
      // Two NOPs become INC AX twice.
      {"xor ax, ax\nmov word [cs:next], 0x4040\nnext: nop\nnop\nretf", 0x0002, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    cpu_->FlushCode();
    cpu_->ResetCounts();
    const RunResult r = Run(c.source);
    ASSERT_EQ(r.kind, RunResult::kReturned);
    EXPECT_EQ(cpu_->reg(kAX), c.ax);
    EXPECT_EQ(cpu_->InstructionsExecuted(), c.instructions);
  }
}

TEST_P(CpuTest, ACallReturnsWhereTheStackSays) {
  // Straight-line callees: `f` returns after its call, `g` to `other` (its return
  // address replaced), `h` writes into its caller's code on the way; each instruction
  // counts once, also on the second run through translated code.
  Place(uint32_t(kCode) * 16, Assemble(
      "xor cx, cx\ncall f\nmov bx, ax\ncall g\nmov cx, 1\nother: call h\npatched: mov dx, 2\nretf\n"
      "f: mov ax, 5\nret\n"
      "g: pop si\npush other\nret\n"
      "h: mov byte [cs:patched + 1], 7\nret"));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    cpu_->ResetCounts();
    ASSERT_EQ(cpu_->CallFar(code_value_, 0, {}).kind, RunResult::kReturned);
    EXPECT_EQ(cpu_->reg(kAX), 5);
    EXPECT_EQ(cpu_->reg(kBX), 5);
    EXPECT_EQ(cpu_->reg(kCX), 0);
    EXPECT_EQ(cpu_->reg(kDX), 7);
    EXPECT_EQ(cpu_->InstructionsExecuted(), 14u);
    EXPECT_EQ(cpu_->reg(kSP), 0xFFFE);
  }
  // A return to an offset above 7FFFh.
  Place(uint32_t(kCode) * 16 + 0x9000, Assemble("org 0x9000\ncall f\nretf\nf: mov ax, 9\nret"));
  ASSERT_EQ(cpu_->CallFar(code_value_, 0x9000, {}).kind, RunResult::kReturned);
  EXPECT_EQ(cpu_->reg(kAX), 9);
}

TEST_P(CpuTest, CodeWrittenBeforeItRanTheFirstTimeIsWatchedFromThenOn) {
  // The writer at 100h meets `target` before any of it ran; then each of its runs
  // must show in the next call of `target`.
  Place(uint32_t(kCode) * 16, Assemble(
      "call target\n"
      "retf\n"
      "times 0x100 - ($ - $$) db 0x90\n"
      "inc byte [cs:target + 1]\n"
      "retf\n"
      "times 0x300 - ($ - $$) db 0x90\n"
      "target: mov al, 0x11\n"
      "ret"));
  for (uint16_t expected : {0x12, 0x13, 0x14}) {
    ASSERT_EQ(cpu_->CallFar(kCode, 0x100, {}).kind, RunResult::kReturned);
    ASSERT_EQ(cpu_->CallFar(kCode, 0, {}).kind, RunResult::kReturned);
    EXPECT_EQ(cpu_->reg(kAX) & 0xFF, expected);
  }
}

TEST_P(CpuTest, InterruptsCallTheMachinesHandlers) {
  bios_timer::WriteTickCount(*machine_, 0x00123456);
  const RunResult r = Run("mov ah, 0\nint 0x1A\nretf");
  ASSERT_EQ(r.kind, RunResult::kReturned);
  EXPECT_EQ(cpu_->reg(kCX), 0x0012);
  EXPECT_EQ(cpu_->reg(kDX), 0x3456);
}

TEST_P(CpuTest, InAndOutReachTheMachinesPorts) {
  std::vector<std::pair<uint16_t, uint8_t>> written;
  machine_->io().Claim(
      "test card", 0x300, 0x301, [](uint16_t port) { return uint8_t(port == 0x300 ? 0x5A : 0xA5); },
      [&](uint16_t port, uint8_t value) { written.emplace_back(port, value); });
  const RunResult r = Run(
      "mov dx, 0x300\nin al, dx\nmov bl, al\ninc dx\nin al, dx\nmov bh, al\n"
      "mov al, 0x21\nout dx, al\nmov ax, 0x1234\ndec dx\nout dx, ax\nretf");
  ASSERT_EQ(r.kind, RunResult::kReturned);
  EXPECT_EQ(cpu_->reg(kBX), 0xA55A);
  const std::vector<std::pair<uint16_t, uint8_t>> expected{{0x301, 0x21}, {0x300, 0x34}, {0x301, 0x12}};
  EXPECT_EQ(written, expected);
}

TEST_P(CpuTest, CountsExecutedInstructionsByKind) {
  cpu_->ResetCounts();
  const RunResult r = Run(
      "mov cx, 3\n"
      "again: mov ax, [0x10]\n"     // register <- memory
      "mov [0x12], ax\n"           // memory <- register
      "cmp ax, 5\n"                // compare register, immediate
      "jne next\n"                 // conditional jump
      "next: loop again\n"
      "push word [0x10]\n"
      "pop word [0x14]\n"
      "retf");
  ASSERT_EQ(r.kind, RunResult::kReturned);
  const InstructionCounts counts = cpu_->Counts();
  EXPECT_EQ(counts[size_t(K::kMoveRegImm)], 1u);
  EXPECT_EQ(counts[size_t(K::kMoveRegMem)], 3u);
  EXPECT_EQ(counts[size_t(K::kMoveMemReg)], 3u);
  EXPECT_EQ(counts[size_t(K::kCompareRegImm)], 3u);
  EXPECT_EQ(counts[size_t(K::kConditionalJump)], 3u);
  EXPECT_EQ(counts[size_t(K::kLoop)], 3u);
  EXPECT_EQ(counts[size_t(K::kPushMem)], 1u);
  EXPECT_EQ(counts[size_t(K::kPopMem)], 1u);
  EXPECT_EQ(counts[size_t(K::kFarReturn)], 1u);
  EXPECT_EQ(Total(counts), 19u);
  // A fault leaves the instructions from the faulting one on uncounted.
  cpu_->ResetCounts();
  ASSERT_EQ(Run("mov ax, 1\nmov bx, [0xFFFF]\nmov cx, 2\nretf").kind, RunResult::kFault);
  EXPECT_EQ(Total(cpu_->Counts()), 1u);
}

TEST_P(CpuTest, StopRequestEndsAnEndlessLoop) {
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cpu_->RequestStop();
  });
  const RunResult r = Run("forever: inc ax\njmp forever");
  stopper.join();
  EXPECT_EQ(r.kind, RunResult::kStopped);
  EXPECT_TRUE(cpu_->ip() == 0 || cpu_->ip() == 1);
  EXPECT_EQ(Run("hlt\nretf").kind, RunResult::kHalted);
}

TEST_P(CpuTest, StopRequestAtACallBackLeavesTheFlagsExact) {
  // Stopped at `sub` (the call back), CF is the ADD's; the callee's XOR overwrites it
  // unread, which must not leave it stale (the PUSH puts the call under the stack
  // guard, so that it cannot exit for its own sake). Wherever else the stop lands, CF
  // is clear.
  const char* const source =
      "jmp start\nsub: xor ax, ax\nret\nstart: mov bx, 1\nagain: push cx\nadd bx, 0xFFFF\nmov bx, 1\ncall sub\n"
      "pop cx\njmp again";
  Place(uint32_t(kCode) * 16, Assemble(source));
  int at_call = 0;
  for (int i = 0; i < 400 && at_call < 3; ++i) {
    std::thread stopper([this, i] {
      std::this_thread::sleep_for(std::chrono::microseconds(100 + 5 * (i % 40)));
      cpu_->RequestStop();
    });
    // A stop that comes before the first instruction leaves the flags as they were.
    cpu_->set_flags(Flags() & ~flag::kCarry);
    const RunResult r = cpu_->CallFar(code_value_, 0, {});
    stopper.join();
    ASSERT_EQ(r.kind, RunResult::kStopped);
    const bool at_sub = cpu_->ip() == 2;
    at_call += at_sub;
    EXPECT_EQ(Flags() & flag::kCarry, at_sub ? flag::kCarry : 0) << "stopped at " << cpu_->ip();
  }
  RecordProperty("stops_at_the_call", at_call);
}

TEST_P(CpuTest, CallFarPassesArgumentsAndRemovesThem) {
  // (a, b) -> a - b, C style: the first argument nearest the return address.
  const RunResult r = Run("push bp\nmov bp, sp\nmov ax, [bp + 6]\nsub ax, [bp + 8]\npop bp\nretf");
  ASSERT_EQ(r.kind, RunResult::kReturned);
  ASSERT_EQ(cpu_->CallFar(kCode, 0, {10, 3}).kind, RunResult::kReturned);
  EXPECT_EQ(cpu_->reg(kAX), 7);
  EXPECT_EQ(cpu_->reg(kSP), 0xFFFE);
}

INSTANTIATE_TEST_SUITE_P(Engines, CpuTest, testing::Values(Engine::kInterpreter, Engine::kTranslator),
                         EngineTestName);

}  // namespace
}  // namespace vt::cpu
