#pragma once
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/cpu/cpu_fault.h"
#include "platform/cpu/cpu_state.h"
#include "platform/cpu/cycle_table.h"
#include "platform/cpu/decoded_op.h"
#include "platform/cpu/instruction_kind.h"
#include "platform/cpu/processor_model.h"

namespace vt {
class Machine;
class MachineMemory;
class IoBus;
}  // namespace vt

namespace vt::cpu {

class BlockTranslator;

// How guest code runs: decoded ops dispatched by the interpreter, or blocks translated
// to host code (x86-64 hosts only), which fall back to the interpreter for what they
// do not cover.
enum class Engine { kInterpreter, kTranslator };
// The engine a profile's `cpu_engine` names ("translator", "interpreter").
std::optional<Engine> EngineFromName(const std::string& name);
const char* EngineName(Engine engine);
// The translator where the host is x86-64, else the interpreter.
Engine DefaultEngine();

// A run of decoded instructions from one entry address to the first control transfer.
// Its ops: a header that counts the entries and names the block, the instructions,
// and an op that continues at the next address. Links point at the first instruction,
// so the header is the op before it.
struct Block {
  uint64_t key = 0;  // code segment base and limit, entry IP
  uint16_t start_ip = 0;
  uint16_t instructions = 0;
  std::vector<Op> ops;
  std::vector<OpTiming> timing;  // of ops[1...], the continue op's none; while counting cycles

  Op* first() { return &ops[1]; }
  uint64_t& entries() { return ops[0].entries; }
  static Block* Of(const Op* first) { return static_cast<Block*>(const_cast<void*>(first[-1].handler)); }
};

struct RunResult {
  // kYielded: internal, the interpreter ran one block for the translator.
  enum Kind { kReturned, kHalted, kFault, kStopped, kYielded };
  Kind kind = kReturned;
  CpuFault fault;
};

// The x86-16 interpreter: real mode and 16-bit protected mode (segment loads through
// descriptor tables, limits and types checked). Guest code runs on the machine's
// memory; IN and OUT reach its ports, INT n its interrupt handlers. Code is decoded
// once into blocks of ops that the interpreter dispatches directly; executed
// instructions are counted by kind through the blocks' entry counts.
class Cpu {
 public:
  // Return address the host pushes for CallFar: a far return to it ends the run.
  static constexpr uint16_t kHostReturnSegment = 0;
  static constexpr uint16_t kHostReturnOffset = 0;

  // Runs on the engine the machine's profile names.
  explicit Cpu(Machine& machine);
  Cpu(Machine& machine, Engine engine);
  ~Cpu();
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  uint16_t reg(Reg16 r) const { return state_.regs[r]; }
  void set_reg(Reg16 r, uint16_t value) { state_.regs[r] = value; }
  uint16_t ip() const { return state_.ip; }
  // A segment register's value (real mode) or selector (protected mode).
  uint16_t segment(SegReg s) const { return state_.seg[s].selector; }
  const SegmentCache& segment_cache(SegReg s) const { return state_.seg[s]; }
  uint16_t flags() const { return state_.flags(); }
  void set_flags(uint16_t value);
  // All registers, to put back later (same mode, same descriptors).
  const CpuState& state() const { return state_; }
  void RestoreState(const CpuState& state) {
    const uint8_t attention = state_.attention;
    state_ = state;
    state_.attention = attention;
  }

  // Real mode: the segment registers keep their values and get real-mode bases.
  void EnterRealMode();
  // 16-bit protected mode with a descriptor table in machine memory; the segment
  // registers must then be loaded with selectors.
  void EnterProtectedMode(DescriptorTableRegister gdt);
  // Loads a segment register as MOV would (CS: as a far jump would).
  std::optional<CpuFault> LoadSegment(SegReg s, uint16_t value);
  std::optional<CpuFault> FarJump(uint16_t cs, uint16_t ip);

  // Runs from CS:IP until guest code far-returns to the host return address, halts,
  // faults or is stopped.
  RunResult Run();
  // A C-style far call of cs:ip: the arguments are pushed from last to first (the
  // first at the lowest address), then the host return address; after the run the
  // arguments are removed. AX (and DX) hold what the routine returned.
  RunResult CallFar(uint16_t cs, uint16_t ip, std::initializer_list<uint16_t> args);
  // Stops a run at its next block boundary; may be called from any thread.
  void RequestStop();

  // Executed instructions by kind since the last reset (a repeated string instruction
  // counts once).
  InstructionCounts Counts() const;
  uint64_t InstructionsExecuted() const { return Total(Counts()); }
  void ResetCounts();
  // Processor clocks of the executed instructions by the model's timing columns, kept
  // while counting is on (interpreter only; the translator's blocks do not count).
  // Switched between runs: it drops the decoded code.
  void CountCycles(bool on);
  bool counts_cycles() const { return count_cycles_; }
  uint64_t cycles() const { return cycles_; }
  uint64_t TakeCycles() { return std::exchange(cycles_, 0); }
  // On a period-clock machine: the clocks counted so far move the machine's clock.
  void ChargePeriodCycles() {
    if (period_clock_) ChargeMachineClock();
  }
  // Forgets the decoded code; needed after the host itself changed code in memory
  // (the interpreter notices its own writes into code).
  void FlushCode();

  Engine engine() const { return translator_ ? Engine::kTranslator : Engine::kInterpreter; }
  // The processor the machine's profile names: its instructions and their differences.
  const ProcessorModel& model() const { return model_; }
  // Blocks the translator holds translated now (0 on the interpreter).
  size_t TranslatedBlocks() const;

 private:
  friend class BlockTranslator;
  friend class BlockEmitter;

  struct SegmentLoad {
    bool ok = true;
    uint8_t vector = 0;
    uint16_t error_code = 0;
  };
  enum class Transfer { kJump, kCall, kReturn };
  // Where a near call returns to: its continue op's link gives the block.
  struct ReturnGuess {
    uint16_t ip = 0;
    uint64_t code = 0;  // CodeKey(0) of the code segment
    Op** link = nullptr;
  };
  static constexpr uint32_t kReturnGuesses = 32;
  struct JumpCacheEntry {
    uint64_t key = ~0ull;
    Block* block = nullptr;
  };
  static constexpr size_t kJumpCacheSize = 4096;

  // The interpreter: counting cycles or not, each its own instance of the loop (decoded
  // ops hold the handlers of the one in use), so that a run without them tests nothing.
  RunResult Execute(Block* first);
  template <bool kCounting>
  RunResult Interpret(Block* first);
  // The interpreter from CS:IP up to the next block boundary (kYielded there).
  RunResult ExecuteBlock();
  // Blocks are keyed by the code segment's base and limit and the entry offset.
  uint64_t CodeKey(uint16_t ip) const {
    const SegmentCache& cs = state_.seg[kCS];
    return uint64_t(cs.base) << 33 | uint64_t(cs.fetch_limit & 0x1FFFF) << 16 | ip;
  }
  Block* Lookup(uint16_t ip);
  Block* Translate(uint64_t key, uint16_t ip);
  // A write of `length` bytes at `linear` touched decoded or translated code. From the
  // interpreter, `op` is the writing instruction of the block that starts at `entry`.
  void NoteCodeWrite(uint32_t linear, uint32_t length, Op* op = nullptr, Op* entry = nullptr);
  void NoteCodeWriteAt(uint32_t linear, uint32_t length, Op* op, Op* entry);
  void NoteWriteRange(uint32_t linear, uint32_t length, Op* op = nullptr, Op* entry = nullptr);
  // Ends the running block before the first of its instructions after `op` that the
  // write changed, so that the new bytes run next whichever engine cut the blocks.
  void CutBlock(uint32_t linear, uint32_t length, Op* op, Op* entry);
  void RefreshRealModeSegments();
  uint32_t RealTop() const;

  SegmentLoad LoadData(SegReg s, uint16_t value);
  SegmentLoad LoadCode(uint16_t selector, Transfer transfer);
  SegmentLoad ReadDescriptor(uint16_t selector, SegmentDescriptor* out, uint32_t* address);
  bool SegmentFits(const SegmentDescriptor& d) const;
  SegmentLoad CallInterrupt(uint8_t vector);
  // Real mode, a vector into guest code: FLAGS, CS and `return_ip` pushed, IF and TF
  // cleared, CS:IP from the vector table.
  SegmentLoad EnterGuestInterrupt(uint8_t vector, uint16_t return_ip);
  // The register steps of a string instruction or POP m16 whose operand overran its
  // segment, which the 80286 makes before the fault (other forms: nothing).
  void CommitStepBeforeFault(const Op& op);
  // The exceptions the processor delivers through the vector table in real mode.
  bool DeliversInRealMode(uint8_t vector) const;
  bool PushWord(uint16_t value);
  void SetInterruptFlag(bool on);
  void SetFlagsFromGuest(uint16_t value);
  std::optional<CpuFault> FaultOf(const SegmentLoad& load) const;

  static inline const void* const* plain_handlers_ = nullptr;
  static inline const void* const* counting_handlers_ = nullptr;
  const void* const* handlers_ = nullptr;  // of the interpreter in use

  Machine& machine_;
  const ProcessorModel model_;
  // The lowest IDIV quotients of a byte and of a word that are no divide error.
  const int32_t idiv_min8_, idiv_min16_;
  // The exception of a real-mode stack segment overrun.
  const uint8_t real_stack_fault_;
  MachineMemory& memory_;
  IoBus& io_;
  CpuState state_;
  bool a20_ = true;
  uint32_t real_top_ = 0;  // first address real-mode segments cannot reach
  bool running_ = false;
  // Linear address of the host return address CallFar pushed; a far return from there
  // ends the run (none outside CallFar: a return to 0000:0000 is a return like any).
  uint32_t host_return_at_ = ~0u;

  std::unordered_map<uint64_t, std::unique_ptr<Block>> blocks_;
  std::vector<JumpCacheEntry> jump_cache_;
  ReturnGuess returns_[kReturnGuesses];
  uint32_t return_top_ = 0;
  // Per 16 bytes of memory: holds decoded code, translated code, or the next 16 bytes
  // hold code (so that one look at a write's first byte finds a word that reaches it).
  static constexpr uint8_t kDecodedCode = 1, kTranslatedCode = 2, kCodeNext = 4;
  void MarkCode(uint32_t paragraph, uint8_t kind) {
    MarkOneParagraph(paragraph, kind);
    // Without an HMA the first 64 KiB are also reached above 1 MiB: code there is
    // marked at both addresses, so a write through either finds it.
    if (const uint32_t alias = AliasParagraph(paragraph); alias != kNoAlias) MarkOneParagraph(alias, kind);
  }
  void MarkOneParagraph(uint32_t paragraph, uint8_t kind) {
    const bool fresh = !(code_map_[paragraph] & (kDecodedCode | kTranslatedCode));
    code_map_[paragraph] |= kind;
    if (paragraph) code_map_[paragraph - 1] |= kCodeNext;
    if (fresh && translator_) NoteCodeAppears(paragraph);
  }
  // The paragraph that is the same memory as `paragraph` on a machine without an HMA
  // (the first 64 KiB and the 64 KiB above 1 MiB); kNoAlias elsewhere.
  static constexpr uint32_t kNoAlias = ~0u;
  uint32_t AliasParagraph(uint32_t paragraph) const {
    constexpr uint32_t kOneMiBParagraph = 0x10000, kAliasParagraphs = 0x1000;
    if (model_.has_hma()) return kNoAlias;
    if (paragraph < kAliasParagraphs) return paragraph + kOneMiBParagraph;
    if (paragraph >= kOneMiBParagraph && paragraph < kOneMiBParagraph + kAliasParagraphs)
      return paragraph - kOneMiBParagraph;
    return kNoAlias;
  }
  // Translated writes that skipped their look at the code map there no longer may.
  void NoteCodeAppears(uint32_t paragraph);
  // Entries past the last paragraph, always clear: translated code reads up to four
  // entries at once.
  static constexpr size_t kCodeMapSlack = 4;
  std::vector<uint8_t> code_map_;
  Op* cut_ = nullptr;  // the first op of the running block that a write cut off
  // Code segments loaded so far, by descriptor index: far transfers load them again.
  std::vector<SegmentCache> code_segments_;
  bool count_cycles_ = false;
  // The machine's clock is the period clock: the interpreter counts, and the count
  // moves the clock at each run's end, interrupt call and port access.
  bool period_clock_ = false;
  void ChargeMachineClock();
  uint64_t cycles_ = 0;
  // The divide error last raised was IDIV's quotient found too large after dividing.
  bool late_division_fault_ = false;
  InstructionCounts retired_{};    // counts of flushed blocks and of faults' cut blocks
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> flush_pending_{false};
  bool yield_at_block_end_ = false;
  std::unique_ptr<BlockTranslator> translator_;
};

}  // namespace vt::cpu
