// Differential test of the two processor engines: each input is made into a short
// x86-16 program (real or 16-bit protected mode, random registers, flags and memory)
// that the interpreter and the translator each run from the same start; registers,
// flags, memory, counts by kind and the fault must come out the same. The programs
// carry flags across jumps and calls, push and pop them, call INT n and store into
// their own code.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/cpu/cpu.h"
#include "platform/cpu/descriptor.h"
#include "platform/machine.h"

namespace {

using namespace vt;
using namespace vt::cpu;

constexpr uint32_t kCode = 0x20000, kStack = 0x30000, kData = 0x40000, kTable = 0x50000;
// What each program starts with; the rest of memory is whatever the last one left,
// the same for both engines (a program can pop any segment value and write there).
constexpr uint32_t kSetUpFrom = 0x20000, kSetUpTo = 0x60000;
constexpr uint16_t kCodeSel = 0x08, kDataSel = 0x10, kStackSel = 0x18, kSmallSel = 0x20, kReadOnlySel = 0x28,
                   kCodeAliasSel = 0x30, kCodeDataSel = 0x38, kTableSel = 0x40;

// Bytes of the input, then zeros.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
  bool done() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

using Bytes = std::vector<uint8_t>;

// The program: a main sequence ending in HLT, a near subroutine and a far one. Jumps
// go forward only, so every run ends unless the program rewrites itself.
class ProgramBuilder {
 public:
  ProgramBuilder(Input& in, bool protected_mode) : in_(in), protected_(protected_mode) {}

  Bytes Build() {
    std::vector<Bytes> main;
    std::vector<int> jump_to;  // per instruction: index it jumps to, or -1
    std::vector<int> calls;    // per instruction: 1 near call, 2 far call
    const int count = 4 + in_.Byte() % 28;
    for (int i = 0; i < count && !in_.done(); ++i) {
      int target = -1, call = 0;
      main.push_back(Instruction(true, &target, &call));
      jump_to.push_back(target < 0 ? -1 : i + 1 + target);
      calls.push_back(call);
    }
    const int n = int(main.size());
    std::vector<uint16_t> at(n + 1);
    for (int i = 0; i < n; ++i) at[i + 1] = uint16_t(at[i] + main[i].size());
    Bytes code;
    for (int i = 0; i < n; ++i) {
      Bytes b = main[i];
      if (jump_to[i] >= 0) {
        const int t = std::min(jump_to[i], n);
        int rel = int(at[t]) - int(at[i + 1]);
        if (rel > 127) rel = 0;
        b.back() = uint8_t(rel);
      }
      code.insert(code.end(), b.begin(), b.end());
    }
    code.push_back(0xF4);  // hlt
    const uint16_t near_sub = uint16_t(code.size());
    Subroutine(&code, 0xC3);
    const uint16_t far_sub = uint16_t(code.size());
    Subroutine(&code, 0xCB);
    // Calls name their subroutines now that they are placed.
    for (int i = 0; i < n; ++i) {
      if (!calls[i]) continue;
      const uint16_t offset = at[i];
      if (calls[i] == 2) {
        code[offset + 1] = uint8_t(far_sub);
        code[offset + 2] = uint8_t(far_sub >> 8);
      } else {
        const uint16_t rel = uint16_t(near_sub - (offset + 3));
        code[offset + 1] = uint8_t(rel);
        code[offset + 2] = uint8_t(rel >> 8);
      }
    }
    return code;
  }

 private:
  void Subroutine(Bytes* code, uint8_t ret) {
    const int count = in_.Byte() % 6;
    for (int i = 0; i < count; ++i) {
      Bytes b = Instruction(false, nullptr, nullptr);
      code->insert(code->end(), b.begin(), b.end());
    }
    code->push_back(ret);
  }

  // A ModRM byte; in subroutines SP is never a register operand that is written.
  uint8_t ModRm(bool main) {
    uint8_t m = in_.Byte();
    if (!main && (m >> 6) == 3 && (m & 7) == 4) m = uint8_t(m & ~7);
    if (!main && ((m >> 3) & 7) == 4) m = uint8_t(m & ~0x38);
    return m;
  }
  // The ModRM byte with the bytes its displacement needs.
  void Operands(Bytes* b, uint8_t modrm) {
    b->push_back(modrm);
    const uint8_t mod = modrm >> 6, rm = modrm & 7;
    if (mod == 1) b->push_back(in_.Byte());
    if (mod == 2 || (mod == 0 && rm == 6)) {
      b->push_back(in_.Byte());
      b->push_back(in_.Byte());
    }
  }
  uint16_t SegmentValue() {
    static constexpr uint16_t kReal[] = {0x3000, 0x4000, 0x4800, 0x5000};
    // The table itself too: a program may change a descriptor it loads again.
    static constexpr uint16_t kSelectors[] = {kDataSel, kStackSel,     kSmallSel, kReadOnlySel, kCodeSel,
                                              0,        0x3B,          0x70,      kTableSel};
    const uint8_t r = in_.Byte();
    if (!protected_) return kReal[r % 4];
    return r < 224 ? kSelectors[r % 9] : uint16_t(r << 4 | r);
  }

  Bytes Instruction(bool main, int* jump, int* call) {
    Bytes b;
    const uint8_t t = in_.Byte();
    const uint8_t prefix = in_.Byte();
    // Segment overrides other than CS: the program rewrites its own bytes through the
    // stores of case 30, or when it runs into data through a changed return address.
    static constexpr uint8_t kOverrides[] = {0x26, 0x36, 0x3E};
    if (prefix < 24) b.push_back(kOverrides[prefix % 3]);
    switch (t % 32) {
      case 0: case 1: case 2: {  // ALU r/m forms
        b.push_back(uint8_t((in_.Byte() % 8) << 3 | (in_.Byte() % 4)));
        Operands(&b, ModRm(main));
        break;
      }
      case 3: {  // ALU accumulator, immediate
        const uint8_t w = in_.Byte() & 1;
        b.push_back(uint8_t((in_.Byte() % 8) << 3 | 4 | w));
        b.push_back(in_.Byte());
        if (w) b.push_back(in_.Byte());
        break;
      }
      case 4: case 5: {  // ALU r/m, immediate
        static constexpr uint8_t kOps[] = {0x80, 0x81, 0x83};
        const uint8_t op = kOps[in_.Byte() % 3];
        b.push_back(op);
        Operands(&b, ModRm(main));
        b.push_back(in_.Byte());
        if (op == 0x81) b.push_back(in_.Byte());
        break;
      }
      case 6:  // INC, DEC r16
        b.push_back(uint8_t(0x40 + (main ? in_.Byte() % 16 : (in_.Byte() % 16) & ~4)));
        if (!main && (b.back() & 7) == 4) b.back() = 0x40;
        break;
      case 7:  // PUSH / POP r16
        if (!main) return {0x90};
        b.push_back(uint8_t(0x50 + in_.Byte() % 16));
        break;
      case 8: case 9: {  // MOV r/m
        b.push_back(uint8_t(0x88 + in_.Byte() % 4));
        Operands(&b, ModRm(main));
        break;
      }
      case 10: {  // MOV r, imm
        uint8_t op = uint8_t(0xB0 + in_.Byte() % 16);
        if (!main && op == 0xBC) op = 0xBB;
        b.push_back(op);
        b.push_back(in_.Byte());
        if (op >= 0xB8) b.push_back(in_.Byte());
        break;
      }
      case 11: {  // MOV r/m, imm
        const uint8_t w = in_.Byte() & 1;
        b.push_back(uint8_t(0xC6 | w));
        Operands(&b, uint8_t(ModRm(main) & ~0x38));
        b.push_back(in_.Byte());
        if (w) b.push_back(in_.Byte());
        break;
      }
      case 12: {  // segment registers: to a register or memory, and loads of known values
        const uint8_t r = in_.Byte();
        if (r < 128) {
          b.push_back(0x8C);
          Operands(&b, uint8_t((ModRm(main) & ~0x38) | (r % 4) << 3));
        } else {
          const uint16_t v = SegmentValue();
          static constexpr uint8_t kLoadable[] = {0, 3, 2, 0};  // ES, DS, SS, ES
          const uint8_t sreg = main ? kLoadable[r % 4] : uint8_t((r % 2) * 3);
          b.insert(b.end(), {0xB8, uint8_t(v), uint8_t(v >> 8), 0x8E, uint8_t(0xC0 | sreg << 3)});
        }
        break;
      }
      case 13:  // push a data segment register, pop it into another
        if (!main) return {0x90};
        b.push_back(std::array<uint8_t, 3>{0x06, 0x16, 0x1E}[in_.Byte() % 3]);
        b.push_back(in_.Byte() & 1 ? 0x07 : 0x1F);
        break;
      case 14: {  // TEST, XCHG r/m
        b.push_back(uint8_t(0x84 + in_.Byte() % 4));
        Operands(&b, ModRm(main));
        break;
      }
      case 15: {  // one-byte instructions without operands
        static constexpr uint8_t kOps[] = {0x90, 0x91, 0x93, 0x96, 0x97, 0x98, 0x99, 0xF5,
                                           0xF8, 0xF9, 0xFC, 0xFD, 0x9E, 0x9F, 0x92, 0x95};
        b.push_back(kOps[in_.Byte() % 16]);
        break;
      }
      case 16: case 17: {  // shifts and rotates by 1, by an immediate, by CL
        static constexpr uint8_t kOps[] = {0xD0, 0xD1, 0xC0, 0xC1, 0xD2, 0xD3};
        const uint8_t op = kOps[in_.Byte() % 6];
        b.push_back(op);
        Operands(&b, ModRm(main));
        if (op == 0xC0 || op == 0xC1) b.push_back(in_.Byte());
        break;
      }
      case 18: {  // TEST/NOT/NEG/MUL/IMUL/DIV/IDIV
        const uint8_t op = uint8_t(0xF6 + (in_.Byte() & 1));
        b.push_back(op);
        const uint8_t modrm = ModRm(main);
        Operands(&b, modrm);
        if (((modrm >> 3) & 7) < 2) {
          b.push_back(in_.Byte());
          if (op == 0xF7) b.push_back(in_.Byte());
        }
        break;
      }
      case 19: {  // INC/DEC r/m, PUSH r/m
        const uint8_t op = uint8_t(0xFE + (in_.Byte() & 1));
        b.push_back(op);
        uint8_t modrm = uint8_t(ModRm(main) & ~0x38);
        const uint8_t r = in_.Byte() % 3;
        if (r == 1) modrm |= 0x08;
        if (r == 2 && op == 0xFF && main) modrm |= 0x30;
        Operands(&b, modrm);
        break;
      }
      case 20: {  // LEA, POP r/m
        const bool pop = main && (in_.Byte() & 1);
        b.push_back(pop ? 0x8F : 0x8D);
        uint8_t modrm = ModRm(main);
        if (pop) modrm &= ~0x38;
        else if ((modrm >> 6) == 3) modrm &= 0x3F;
        Operands(&b, modrm);
        break;
      }
      case 21: {  // string instructions, sometimes repeated
        static constexpr uint8_t kOps[] = {0xA4, 0xA5, 0xAA, 0xAB, 0xAC, 0xAD, 0xA6, 0xAE};
        const uint8_t r = in_.Byte();
        if (r & 1) b.push_back(r & 2 ? 0xF3 : 0xF2);
        b.push_back(kOps[(r >> 2) % 8]);
        break;
      }
      case 22:  // PUSHF, POPF, PUSH imm
        if (!main) return {0x9C, 0x9D};
        switch (in_.Byte() % 4) {
          case 0: b.push_back(0x9C); break;
          case 1: b.push_back(0x9D); break;
          case 2: b.insert(b.end(), {0x6A, in_.Byte()}); break;
          default: b.insert(b.end(), {0x68, in_.Byte(), in_.Byte()}); break;
        }
        break;
      case 23:  // ENTER, LEAVE
        if (!main) return {0x90};
        if (in_.Byte() & 1) b.insert(b.end(), {0xC8, in_.Byte(), uint8_t(in_.Byte() % 4), uint8_t(in_.Byte() % 3)});
        else b.push_back(0xC9);
        break;
      case 24: case 25: case 26: {  // forward jumps: Jcc, JMP, JCXZ, LOOP
        if (!main) return {0x90};
        const uint8_t r = in_.Byte();
        b.clear();
        if (r < 192) b.push_back(uint8_t(0x70 + r % 16));
        else b.push_back(std::array<uint8_t, 4>{0xEB, 0xE3, 0xE2, 0xEB}[r % 4]);
        b.push_back(0);
        if (jump) *jump = in_.Byte() % 8;
        break;
      }
      case 27:  // near call of the subroutine
        if (!main) return {0x90};
        b.clear();
        *call = 1;
        b.insert(b.end(), {0xE8, 0, 0});
        break;
      case 28: {  // far call of the other subroutine, through the code selector or its alias
        if (!main) return {0x90};
        b.clear();
        *call = 2;
        const uint16_t cs = protected_ ? (in_.Byte() & 1 ? kCodeAliasSel : kCodeSel) : uint16_t(kCode >> 4);
        b.insert(b.end(), {0x9A, 0, 0, uint8_t(cs), uint8_t(cs >> 8)});
        break;
      }
      case 29:  // INT n, to a service that changes nothing
        b.clear();
        b.insert(b.end(), {0xCD, in_.Byte()});
        break;
      case 30: {  // a byte store into the program's code: mostly a NOP, ahead or behind
        if (!main) return {0x90};
        b.clear();
        const uint8_t offset = in_.Byte(), value = in_.Byte() < 192 ? 0x90 : in_.Byte();
        if (protected_)  // through a data alias of the code segment in ES
          b.insert(b.end(), {0x06, 0xB8, uint8_t(kCodeDataSel), 0x00, 0x8E, 0xC0, 0x26, 0xC6, 0x06, offset, 0x00,
                             value, 0x07});
        else
          b.insert(b.end(), {0x2E, 0xC6, 0x06, offset, 0x00, value});
        break;
      }
      default: {  // MUL/IMUL with three operands
        b.push_back(0x6B);
        Operands(&b, ModRm(main));
        b.push_back(in_.Byte());
        break;
      }
    }
    return b;
  }

  Input& in_;
  bool protected_;
};

struct Outcome {
  RunResult result;
  CpuState state;
  InstructionCounts counts;
  Bytes memory;  // all of it, kept from input to input
};

struct World {
  World() {
    MachineProfile profile;
    profile.virtual_clock = true;
    profile.extended_kb = 0;
    // The processor model both engines run as (VT_FUZZ_PROCESSOR: a profile's name).
    if (const char* model = std::getenv("VT_FUZZ_PROCESSOR")) profile.processor = model;
    machine = Machine::Create(profile);
    // Port I/O and INT n reach no device and no service: a program that rewrote itself
    // into them must find the machine as the other engine's run found it.
    machine->io().DisconnectAll();
    for (int n = 0; n < 256; ++n) machine->SetBuiltinHandler(uint8_t(n), [](Regs&) {});
    engines[0] = std::make_unique<Cpu>(*machine, Engine::kInterpreter);
    engines[1] = std::make_unique<Cpu>(*machine, Engine::kTranslator);
    // A run that goes on for 4 ms has rewritten itself into a loop: stopped.
    watchdog = std::thread([this] {
      uint64_t seen = 0;
      int ticks = 0;
      for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const uint64_t run = runs.load();
        const int running = active.load();
        ticks = run == seen && running >= 0 ? ticks + 1 : 0;
        seen = run;
        if (ticks > 3) engines[running]->RequestStop();
      }
    });
    watchdog.detach();
  }
  void Describe(uint16_t selector, uint32_t base, uint16_t limit, uint8_t access) {
    SegmentDescriptor d;
    d.set_base(base);
    d.limit = limit;
    d.access = access;
    machine->memory().Write(kTable + selector, d);
  }

  std::unique_ptr<Machine> machine;
  std::unique_ptr<Cpu> engines[2];
  std::thread watchdog;
  std::atomic<int> active{-1};
  std::atomic<uint64_t> runs{0};
};

World& TheWorld() {
  static World* world = new World();
  return *world;
}

void RunOn(World& w, int engine, bool protected_mode, const uint16_t (&regs)[8], uint16_t flags, Outcome& o) {
  Cpu& cpu = *w.engines[engine];
  cpu.FlushCode();
  // Entering protected mode clears the code segment cache: only when the mode changes.
  if (protected_mode && !cpu.state().protected_mode) cpu.EnterProtectedMode(DescriptorTableRegister{kTable, 0x47});
  if (!protected_mode) cpu.EnterRealMode();
  const uint16_t cs = protected_mode ? kCodeSel : uint16_t(kCode >> 4);
  const uint16_t ds = protected_mode ? kDataSel : uint16_t(kData >> 4);
  const uint16_t ss = protected_mode ? kStackSel : uint16_t(kStack >> 4);
  if (cpu.LoadSegment(kSS, ss) || cpu.LoadSegment(kDS, ds) || cpu.LoadSegment(kES, ds) || cpu.FarJump(cs, 0))
    std::abort();
  for (int i = 0; i < 8; ++i) cpu.set_reg(Reg16(i), regs[i]);
  cpu.set_flags(flags);
  cpu.ResetCounts();
  ++w.runs;
  w.active = engine;
  o.result = cpu.Run();
  w.active = -1;
  o.state = cpu.state();
  o.counts = cpu.Counts();
  const uint8_t* mem = w.machine->memory().base();
  const uint32_t size = w.machine->memory().size();
  o.memory.resize(size);
  std::memcpy(o.memory.data(), mem, size);
  // Freed here rather than by the next input: an input that frees what it allocated
  // needs no leak check of its own.
  cpu.FlushCode();
}

[[noreturn]] void Differ(const char* what) {
  std::fprintf(stderr, "engines differ: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = TheWorld();
  Input in(data, size);
  const uint8_t mode = in.Byte();
  const bool protected_mode = mode & 1;
  uint16_t regs[8];
  for (auto& r : regs) r = in.Word();
  if (!(mode & 2)) regs[kSP] = uint16_t(0xFF00 | (regs[kSP] & 0xFE));  // mostly a stack that works
  if (!(mode & 4)) regs[kCX] &= 0x00FF;  // mostly short repeats: the sanitizers make long ones slow
  // Often a move onto itself, or just before or after its source, of up to 64 bytes.
  if ((mode & 0x18) == 0x18) {
    regs[kDI] = uint16_t(regs[kSI] + int8_t(regs[kDI]) % 72);
    regs[kCX] &= 0x003F;
  }
  const uint16_t flags = uint16_t(in.Word() & (flag::kArithmeticLow | flag::kOverflow | flag::kDirection));
  uint8_t pattern[32];
  for (auto& p : pattern) p = in.Byte();
  const Bytes code = ProgramBuilder(in, protected_mode).Build();

  // The start: patterned data and stack, the program, the descriptors.
  uint8_t* mem = w.machine->memory().base();
  std::memset(mem + kSetUpFrom, 0, kSetUpTo - kSetUpFrom);
  std::memcpy(mem + kStack, pattern, sizeof pattern);
  for (uint32_t done = sizeof pattern; done < kTable - kStack; done *= 2)
    std::memcpy(mem + kStack + done, mem + kStack, std::min<uint32_t>(done, kTable - kStack - done));
  for (uint32_t a = kStack; a < kTable; a += 256) mem[a] = uint8_t(a >> 8);
  std::memcpy(mem + kCode, code.data(), code.size());
  w.Describe(kCodeSel, kCode, 0xFFFF, SegmentDescriptor::kCodeAccess);
  w.Describe(kDataSel, kData, 0xFFFF, SegmentDescriptor::kDataAccess);
  w.Describe(kStackSel, kStack, 0xFFFF, SegmentDescriptor::kDataAccess);
  w.Describe(kSmallSel, kData, 0x00FF, SegmentDescriptor::kDataAccess);
  w.Describe(kReadOnlySel, kData, 0xFFFF, SegmentDescriptor::kDataAccess & ~SegmentDescriptor::kWritable);
  w.Describe(kCodeAliasSel, kCode, 0x0FFF, SegmentDescriptor::kCodeAccess);
  w.Describe(kCodeDataSel, kCode, 0xFFFF, SegmentDescriptor::kDataAccess);
  w.Describe(kTableSel, kTable, 0x47, SegmentDescriptor::kDataAccess);
  static Bytes start;
  start.assign(mem, mem + w.machine->memory().size());

  static Outcome a, b;
  RunOn(w, 0, protected_mode, regs, flags, a);
  std::memcpy(mem, start.data(), start.size());
  RunOn(w, 1, protected_mode, regs, flags, b);
  if (a.result.kind == RunResult::kStopped || b.result.kind == RunResult::kStopped) return 0;  // ran away

  if (a.result.kind != b.result.kind) Differ("how the run ended");
  if (a.result.kind == RunResult::kFault &&
      (a.result.fault.vector != b.result.fault.vector || a.result.fault.error_code != b.result.fault.error_code ||
       a.result.fault.cs != b.result.fault.cs || a.result.fault.ip != b.result.fault.ip))
    Differ("fault");
  for (int i = 0; i < 8; ++i)
    if (a.state.regs[i] != b.state.regs[i]) Differ("registers");
  if (a.state.ip != b.state.ip) Differ("IP");
  for (int s = 0; s < 4; ++s)
    if (a.state.seg[s].selector != b.state.seg[s].selector || a.state.seg[s].base != b.state.seg[s].base)
      Differ("segment registers");
  if (a.state.flags() != b.state.flags()) Differ("flags");
  if (a.counts != b.counts) Differ("counts by kind");
  if (a.memory != b.memory) Differ("memory");
  return 0;
}
