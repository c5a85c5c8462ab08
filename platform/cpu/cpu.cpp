#include "platform/cpu/cpu.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/cpu/decoder.h"
#include "platform/cpu/descriptor.h"
#include "platform/cpu/translator/translator.h"
#include "platform/machine.h"

namespace vt::cpu {
namespace {

constexpr uint16_t kMaxBlockInstructions = 64;

// Clears a flag on scope exit.
class RunningScope {
 public:
  explicit RunningScope(bool& running) : running_(running) {
    if (running_) throw std::logic_error("the processor is already running");
    running_ = true;
  }
  ~RunningScope() { running_ = false; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  bool& running_;
};

}  // namespace

std::optional<Engine> EngineFromName(const std::string& name) {
  if (name == "translator") return Engine::kTranslator;
  if (name == "interpreter") return Engine::kInterpreter;
  return std::nullopt;
}

const char* EngineName(Engine engine) { return engine == Engine::kTranslator ? "translator" : "interpreter"; }

Engine DefaultEngine() { return BlockTranslator::kHostSupported ? Engine::kTranslator : Engine::kInterpreter; }

// The period clock runs on the interpreter, which counts each instruction's clocks.
Cpu::Cpu(Machine& machine)
    : Cpu(machine, machine.clock().IsPeriod()
                       ? Engine::kInterpreter
                       : EngineFromName(machine.profile().cpu_engine).value_or(DefaultEngine())) {}

Cpu::Cpu(Machine& machine, Engine engine)
    : machine_(machine),
      model_(machine.processor()),
      idiv_min8_(model_.idiv_refuses_most_negative() ? -127 : -128),
      idiv_min16_(model_.idiv_refuses_most_negative() ? -32767 : -32768),
      real_stack_fault_(model_.stack_overrun_is_general_protection() ? CpuFault::kGeneralProtection
                                                                     : CpuFault::kStack),
      memory_(machine.memory()),
      io_(machine.io()),
      jump_cache_(kJumpCacheSize),
      code_map_(machine.memory().size() / 16 + 1 + kCodeMapSlack) {
  if (!plain_handlers_) {
    Interpret<false>(nullptr);
    Interpret<true>(nullptr);
  }
  handlers_ = plain_handlers_;
  a20_ = memory_.a20();
  real_top_ = RealTop();
  for (auto& seg : state_.seg) seg = SegmentCache::Real(0, real_top_);
  state_.flags_sys = uint16_t((machine.InterruptsEnabled() ? flag::kInterrupt : 0) | model_.fixed_flags());
  if (engine == Engine::kTranslator && BlockTranslator::kHostSupported)
    translator_ = std::make_unique<BlockTranslator>(*this);
  if (machine.clock().IsPeriod() && !translator_) {
    period_clock_ = true;
    CountCycles(true);
  }
}

Cpu::~Cpu() = default;

void Cpu::ChargeMachineClock() { machine_.ChargeCycles(TakeCycles()); }

void Cpu::set_flags(uint16_t value) {
  state_.flags_lo = uint8_t((value & flag::kArithmeticLow) | 0x02);
  state_.overflow = (value & flag::kOverflow) ? 1 : 0;
  state_.flags_sys = uint16_t((value & flag::kSystem) | model_.fixed_flags());
}

void Cpu::SetFlagsFromGuest(uint16_t value) {
  const bool was_enabled = state_.flags_sys & flag::kInterrupt;
  uint16_t sys = value & flag::kSystem;
  if (!state_.protected_mode && model_.clears_iopl_in_real_mode()) sys &= uint16_t(~(flag::kIopl | flag::kNested));
  if (state_.protected_mode && state_.cpl > 0) {
    const uint16_t iopl = (state_.flags_sys & flag::kIopl) >> 12;
    sys = uint16_t((sys & ~flag::kIopl) | (state_.flags_sys & flag::kIopl));
    if (state_.cpl > iopl) sys = uint16_t((sys & ~flag::kInterrupt) | (state_.flags_sys & flag::kInterrupt));
  }
  set_flags(uint16_t((value & ~flag::kSystem) | sys));
  const bool enabled = state_.flags_sys & flag::kInterrupt;
  if (enabled != was_enabled) SetInterruptFlag(enabled);
}

void Cpu::SetInterruptFlag(bool on) {
  state_.flags_sys = uint16_t(on ? state_.flags_sys | flag::kInterrupt : state_.flags_sys & ~flag::kInterrupt);
  if (on) machine_.EnableInterrupts();
  else machine_.DisableInterrupts();
}

uint32_t Cpu::RealTop() const {
  // Without an HMA the 64 KiB above 1 MiB are the wrap to 0 (MachineMemory::WrapAtOneMiB).
  if (!model_.has_hma()) return std::min(memory_.size(), MachineMemory::kHmaEnd);
  return a20_ ? memory_.size() : MachineMemory::kOneMiB;
}

void Cpu::EnterRealMode() {
  state_.protected_mode = false;
  state_.cpl = 0;
  RefreshRealModeSegments();
}

void Cpu::RefreshRealModeSegments() {
  a20_ = memory_.a20();
  real_top_ = RealTop();
  if (state_.protected_mode) return;
  for (auto& seg : state_.seg) seg = SegmentCache::Real(seg.selector, real_top_);
}

void Cpu::EnterProtectedMode(DescriptorTableRegister gdt) {
  if (uint64_t(gdt.base) + gdt.limit >= memory_.size())
    throw std::invalid_argument("descriptor table outside machine memory");
  state_.protected_mode = true;
  state_.cpl = 0;
  state_.gdt = gdt;
  code_segments_.assign(8192, SegmentCache::Null(0));
}

std::optional<CpuFault> Cpu::FaultOf(const SegmentLoad& load) const {
  if (load.ok) return std::nullopt;
  return CpuFault{load.vector, load.error_code, state_.seg[kCS].selector, state_.ip};
}

std::optional<CpuFault> Cpu::LoadSegment(SegReg s, uint16_t value) {
  if (s == kCS) return FaultOf(LoadCode(value, Transfer::kJump));
  return FaultOf(LoadData(s, value));
}

std::optional<CpuFault> Cpu::FarJump(uint16_t cs, uint16_t ip) {
  if (auto fault = FaultOf(LoadCode(cs, Transfer::kJump))) return fault;
  state_.ip = ip;
  return std::nullopt;
}

Cpu::SegmentLoad Cpu::ReadDescriptor(uint16_t selector, SegmentDescriptor* out, uint32_t* address) {
  const uint16_t index = SelectorIndex(selector);
  if (SelectorInLdt(selector) || uint32_t(index) + 7 > state_.gdt.limit)
    return {false, CpuFault::kGeneralProtection, uint16_t(selector & 0xFFFC)};
  *address = state_.gdt.base + index;
  std::memcpy(out, memory_.Span(*address, sizeof *out), sizeof *out);
  return {};
}

bool Cpu::SegmentFits(const SegmentDescriptor& d) const {
  const bool expand_down = d.is_data() && (d.access & SegmentDescriptor::kExpandDown);
  return uint64_t(d.base()) + (expand_down ? 0xFFFF : d.limit) < memory_.size();
}

Cpu::SegmentLoad Cpu::LoadData(SegReg s, uint16_t value) {
  if (!state_.protected_mode) {
    state_.seg[s] = SegmentCache::Real(value, real_top_);
    return {};
  }
  const uint16_t code = value & 0xFFFC;
  const SegmentLoad gp{false, CpuFault::kGeneralProtection, code};
  if (IsNullSelector(value)) {
    if (s == kSS) return {false, CpuFault::kGeneralProtection, 0};
    state_.seg[s] = SegmentCache::Null(value);
    return {};
  }
  SegmentDescriptor d;
  uint32_t address = 0;
  if (auto read = ReadDescriptor(value, &d, &address); !read.ok) return read;
  // The register holds this selector with this very descriptor already: nothing to check.
  if (state_.seg[s].selector == value && std::memcmp(&state_.seg[s].descriptor, &d, sizeof d) == 0) return {};
  const uint8_t rpl = SelectorRpl(value), cpl = state_.cpl;
  if (s == kSS) {
    if (rpl != cpl || !d.is_data() || !(d.access & SegmentDescriptor::kWritable) || d.dpl() != cpl) return gp;
    if (!d.present()) return {false, CpuFault::kStack, code};
  } else {
    if (!d.is_segment()) return gp;
    if (d.is_code() && !(d.access & SegmentDescriptor::kReadable)) return gp;
    const bool conforming = d.is_code() && (d.access & SegmentDescriptor::kConforming);
    if (!conforming && d.dpl() < std::max(cpl, rpl)) return gp;
    if (!d.present()) return {false, CpuFault::kSegmentNotPresent, code};
  }
  if (!SegmentFits(d)) return gp;
  if (!(d.access & SegmentDescriptor::kAccessed)) {
    d.access |= SegmentDescriptor::kAccessed;
    memory_.Write<uint8_t>(address + 5, d.access);
  }
  state_.seg[s] = SegmentCache::FromDescriptor(value, d);
  return {};
}

Cpu::SegmentLoad Cpu::LoadCode(uint16_t selector, Transfer transfer) {
  if (!state_.protected_mode) {
    state_.seg[kCS] = SegmentCache::Real(selector, real_top_);
    return {};
  }
  const uint16_t code = selector & 0xFFFC;
  const SegmentLoad gp{false, CpuFault::kGeneralProtection, code};
  if (IsNullSelector(selector)) return {false, CpuFault::kGeneralProtection, 0};
  SegmentDescriptor d;
  uint32_t address = 0;
  if (auto read = ReadDescriptor(selector, &d, &address); !read.ok) return read;
  const uint8_t rpl = SelectorRpl(selector), cpl = state_.cpl;
  // A code segment loaded before from the same descriptor passed the same checks.
  SegmentCache& known = code_segments_[SelectorIndex(selector) >> 3];
  if (known.selector == uint16_t(code | cpl) && std::memcmp(&known.descriptor, &d, sizeof d) == 0 &&
      (transfer != Transfer::kReturn || rpl == cpl)) {
    state_.seg[kCS] = known;
    return {};
  }
  // Gates and task segments are not supported: only direct transfers at one level.
  if (!d.is_code()) return gp;
  const bool conforming = d.access & SegmentDescriptor::kConforming;
  if (transfer == Transfer::kReturn) {
    if (rpl != cpl) return gp;
    if (conforming ? d.dpl() > rpl : d.dpl() != rpl) return gp;
  } else if (conforming ? d.dpl() > cpl : (rpl > cpl || d.dpl() != cpl)) {
    return gp;
  }
  if (!d.present()) return {false, CpuFault::kSegmentNotPresent, code};
  if (!SegmentFits(d)) return gp;
  if (!(d.access & SegmentDescriptor::kAccessed)) {
    d.access |= SegmentDescriptor::kAccessed;
    memory_.Write<uint8_t>(address + 5, d.access);
  }
  state_.seg[kCS] = SegmentCache::FromDescriptor(uint16_t(code | cpl), d);
  known = state_.seg[kCS];
  return {};
}

Cpu::SegmentLoad Cpu::CallInterrupt(uint8_t vector) {
  CpuState& s = state_;
  Regs r;
  r.ax = s.regs[kAX];
  r.bx = s.regs[kBX];
  r.cx = s.regs[kCX];
  r.dx = s.regs[kDX];
  r.si = s.regs[kSI];
  r.di = s.regs[kDI];
  r.bp = s.regs[kBP];
  r.ds = s.seg[kDS].selector;
  r.es = s.seg[kES].selector;
  r.flags = s.flags();
  const uint16_t flags_at_int = r.flags;
  ChargePeriodCycles();
  machine_.Int(vector, r);
  // DOS's absolute disk reads and writes return with a far return: the flags word the
  // INT pushed stays on the stack for the caller to remove.
  if ((vector == 0x25 || vector == 0x26) && !PushWord(flags_at_int)) return {false, CpuFault::kStack, 0};
  s.regs[kAX] = r.ax;
  s.regs[kBX] = r.bx;
  s.regs[kCX] = r.cx;
  s.regs[kDX] = r.dx;
  s.regs[kSI] = r.si;
  s.regs[kDI] = r.di;
  s.regs[kBP] = r.bp;
  s.flags_lo = uint8_t((r.flags & flag::kArithmeticLow) | 0x02);
  s.overflow = (r.flags & flag::kOverflow) ? 1 : 0;
  if (r.ds != s.seg[kDS].selector)
    if (auto load = LoadData(kDS, r.ds); !load.ok) return load;
  if (r.es != s.seg[kES].selector)
    if (auto load = LoadData(kES, r.es); !load.ok) return load;
  return {};
}

Cpu::SegmentLoad Cpu::EnterGuestInterrupt(uint8_t vector, uint16_t return_ip) {
  const uint16_t sp = state_.regs[kSP];
  if (!PushWord(state_.flags()) || !PushWord(state_.seg[kCS].selector) || !PushWord(return_ip)) {
    state_.regs[kSP] = sp;
    return {false, CpuFault::kStack, 0};
  }
  state_.flags_sys = uint16_t(state_.flags_sys & ~flag::kTrap);
  if (state_.flags_sys & flag::kInterrupt) SetInterruptFlag(false);
  const uint16_t ip = memory_.Read<uint16_t>(uint32_t(vector) * 4);
  state_.seg[kCS] = SegmentCache::Real(memory_.Read<uint16_t>(uint32_t(vector) * 4 + 2), real_top_);
  state_.ip = ip;
  return {};
}

void Cpu::CommitStepBeforeFault(const Op& op) {
  using H = HandlerId;
  size_t id = 0;
  while (id < size_t(H::kCount) && handlers_[id] != op.handler) ++id;
  const H h = H(id);
  uint16_t* const r = state_.regs;
  if (h == H::pop_m16 || h == H::pop_m16_d) {
    // The word was read from the stack: the fault is the operand's.
    if (state_.seg[kSS].read16.Allows(r[kSP])) r[kSP] = uint16_t(r[kSP] + 2);
    return;
  }
  // Each word string instruction's operands in the order the chip reaches them: the
  // faulting one's register is stepped with those of the operands before it.
  enum Order : uint8_t { kSourceOnly, kDestinationOnly, kSourceThenDestination, kDestinationThenSource };
  struct Form {
    H plain, repeated;
    Order order;
  };
  static constexpr Form kWordStrings[] = {
      {H::movs16, H::rep_movs16, kSourceThenDestination}, {H::cmps16, H::rep_cmps16, kDestinationThenSource},
      {H::stos16, H::rep_stos16, kDestinationOnly},       {H::lods16, H::rep_lods16, kSourceOnly},
      {H::scas16, H::rep_scas16, kDestinationOnly},       {H::ins16, H::rep_ins16, kDestinationOnly},
      {H::outs16, H::rep_outs16, kSourceOnly},
  };
  const int16_t step = int16_t(2 * state_.direction());
  const bool source_fails = !state_.seg[op.seg].read16.Allows(r[kSI]);
  const bool destination_fails = !state_.seg[kES].write16.Allows(r[kDI]);
  for (const Form& f : kWordStrings) {
    if (h != f.plain && h != f.repeated) continue;
    bool si = false, di = false;
    switch (f.order) {
      case kSourceOnly: si = true; break;
      case kDestinationOnly: di = true; break;
      case kSourceThenDestination: si = true, di = !source_fails; break;
      case kDestinationThenSource: di = true, si = !destination_fails; break;
    }
    if (si) r[kSI] = uint16_t(r[kSI] + step);
    if (di) r[kDI] = uint16_t(r[kDI] + step);
    // A repeat has counted the element down once where a read faulted, twice where a
    // write did, not at all where CMPS's first read did.
    const bool write_faulted = f.order == kDestinationOnly ? h != H::scas16 && h != H::rep_scas16
                                                           : f.order == kSourceThenDestination && !source_fails;
    const uint16_t counted = write_faulted ? 2 : f.order == kDestinationThenSource && destination_fails ? 0 : 1;
    if (h == f.repeated) r[kCX] = uint16_t(r[kCX] - counted);
    return;
  }
}

bool Cpu::DeliversInRealMode(uint8_t vector) const {
  switch (vector) {
    case CpuFault::kDivide: return true;
    case CpuFault::kBound:
    case CpuFault::kInvalidOpcode: return model_.instruction_set() != ProcessorModel::InstructionSet::k8086;
    case CpuFault::kNoCoprocessor:
    case CpuFault::kStack:
    case CpuFault::kGeneralProtection: return model_.has_protected_mode();
    default: return false;
  }
}

bool Cpu::PushWord(uint16_t value) {
  const uint16_t sp = uint16_t(state_.regs[kSP] - 2);
  const SegmentCache& ss = state_.seg[kSS];
  if (!ss.write16.Allows(sp)) return false;
  memory_.Write<uint16_t>(ss.base + sp, value);
  state_.regs[kSP] = sp;
  return true;
}

void Cpu::CountCycles(bool on) {
  if (on == count_cycles_) return;
  count_cycles_ = on;
  FlushCode();  // decoded for the other interpreter
  handlers_ = on ? counting_handlers_ : plain_handlers_;
}

RunResult Cpu::Run() {
  RunningScope scope(running_);
  if (translator_) return translator_->Run();
  const RunResult result = Execute(Lookup(state_.ip));
  ChargePeriodCycles();
  return result;
}

RunResult Cpu::ExecuteBlock() {
  yield_at_block_end_ = true;
  std::atomic_ref<uint8_t>(state_.attention).store(1);
  RunResult result = Execute(Lookup(state_.ip));
  ChargePeriodCycles();
  yield_at_block_end_ = false;
  std::atomic_ref<uint8_t>(state_.attention).store(flush_pending_ || stop_requested_ ? 1 : 0);
  return result;
}

RunResult Cpu::CallFar(uint16_t cs, uint16_t ip, std::initializer_list<uint16_t> args) {
  const uint16_t saved_sp = state_.regs[kSP];
  const auto stack_fault = [&] {
    state_.regs[kSP] = saved_sp;
    RunResult r;
    r.kind = RunResult::kFault;
    r.fault = CpuFault{CpuFault::kStack, 0, state_.seg[kCS].selector, state_.ip};
    return r;
  };
  for (auto it = std::rbegin(args); it != std::rend(args); ++it)
    if (!PushWord(*it)) return stack_fault();
  if (!PushWord(kHostReturnSegment) || !PushWord(kHostReturnOffset)) return stack_fault();
  const uint32_t saved_return = host_return_at_;
  host_return_at_ = state_.seg[kSS].base + state_.regs[kSP];
  if (auto fault = FarJump(cs, ip)) {
    state_.regs[kSP] = saved_sp;
    host_return_at_ = saved_return;
    RunResult r;
    r.kind = RunResult::kFault;
    r.fault = *fault;
    return r;
  }
  RunResult result = Run();
  host_return_at_ = saved_return;
  if (result.kind == RunResult::kReturned) state_.regs[kSP] = uint16_t(state_.regs[kSP] + 2 * args.size());
  return result;
}

void Cpu::RequestStop() {
  stop_requested_ = true;
  std::atomic_ref<uint8_t>(state_.attention).store(1);
}

void Cpu::NoteCodeWrite(uint32_t linear, uint32_t length, Op* op, Op* entry) {
  NoteCodeWriteAt(linear, length, op, entry);
  // The same bytes reached through the other address of a machine without an HMA.
  if (const uint32_t alias = AliasParagraph(linear >> 4); alias != kNoAlias)
    NoteCodeWriteAt((alias << 4) | (linear & 15), length, op, entry);
}

void Cpu::NoteCodeWriteAt(uint32_t linear, uint32_t length, Op* op, Op* entry) {
  // Translated blocks go exactly; decoded ones all at the next block boundary.
  if (translator_) translator_->Invalidate(linear, length);
  for (uint32_t p = linear >> 4; p <= (linear + length - 1) >> 4; ++p) {
    if (code_map_[p] & kDecodedCode) {
      flush_pending_ = true;
      std::atomic_ref<uint8_t>(state_.attention).store(1);
      if (op) CutBlock(linear, length, op, entry);
      return;
    }
  }
}

void Cpu::CutBlock(uint32_t linear, uint32_t length, Op* op, Op* entry) {
  Block* block = Block::Of(entry);
  const uint32_t base = uint32_t(block->key >> 33);
  Op* const end = entry + block->instructions;
  for (Op* o = op + 1; o < end && o != cut_; ++o) {
    const uint32_t first = base + o->ip, last = base + uint16_t(o->ip + o->len - 1);
    if (first > linear + length - 1 || linear > last) continue;
    // The block's count takes all its instructions at the flush: those cut off ran not.
    for (Op* c = o; c < (cut_ ? cut_ : end); ++c) --retired_[size_t(c->kind)];
    o->handler = handlers_[size_t(HandlerId::continue_)];
    o->link = nullptr;
    if (count_cycles_) block->timing[size_t(o - entry)] = OpTiming{};
    cut_ = o;
    return;
  }
}

void Cpu::NoteWriteRange(uint32_t linear, uint32_t length, Op* op, Op* entry) {
  if (length == 0) return;
  for (uint32_t p = linear >> 4; p <= (linear + length - 1) >> 4; ++p) {
    if (code_map_[p]) {
      NoteCodeWrite(linear, length, op, entry);
      return;
    }
  }
}

Block* Cpu::Translate(uint64_t key, uint16_t ip) {
  auto block = std::make_unique<Block>();
  block->key = key;
  block->start_ip = ip;
  block->ops.emplace_back();
  block->ops[0].handler = block.get();
  const SegmentCache& cs = state_.seg[kCS];
  CodeWindow window{memory_.base(), cs.base, cs.fetch_limit};
  if (cs.fetch_limit > 0xFFFF || cs.base >= memory_.size()) window.limit = 0, window.base = 0, window.memory = nullptr;
  else window.limit = std::min<uint32_t>(cs.fetch_limit, memory_.size() - 1 - cs.base);
  uint16_t pc = ip;
  for (uint16_t n = 0; n < kMaxBlockInstructions; ++n) {
    DecodedInstruction d;
    if (window.memory) {
      d = Decode(window, pc, model_);
    } else {
      d.handler = HandlerId::fetch_fault;
      d.op.ip = pc;
      d.ends_block = true;
    }
    Op op = d.op;
    op.handler = handlers_[size_t(d.handler)];
    block->ops.push_back(op);
    if (count_cycles_) block->timing.push_back(TimingOf(d, model_));
    for (uint16_t i = 0; i < d.op.len; ++i) MarkCode((cs.base + uint16_t(pc + i)) >> 4, kDecodedCode);
    const uint16_t next = uint16_t(pc + d.op.len);
    const bool wrapped = next < pc;
    pc = next;
    if (d.ends_block || wrapped) break;
  }
  block->instructions = uint16_t(block->ops.size() - 1);
  if (count_cycles_) block->timing.emplace_back();
  Op cont;
  cont.ip = pc;
  cont.handler = handlers_[size_t(HandlerId::continue_)];
  block->ops.push_back(cont);
  Block* raw = block.get();
  blocks_[key] = std::move(block);
  return raw;
}

InstructionCounts Cpu::Counts() const {
  InstructionCounts counts = retired_;
  if (translator_) translator_->AddCounts(counts);
  for (const auto& [key, block] : blocks_)
    for (uint16_t i = 1; i <= block->instructions; ++i) counts[size_t(block->ops[i].kind)] += block->entries();
  return counts;
}

void Cpu::ResetCounts() {
  retired_ = {};
  if (translator_) translator_->ResetCounts();
  for (auto& [key, block] : blocks_) block->entries() = 0;
}

void Cpu::NoteCodeAppears(uint32_t paragraph) { translator_->CodeAppears(paragraph); }

size_t Cpu::TranslatedBlocks() const { return translator_ ? translator_->LiveBlocks() : 0; }

void Cpu::FlushCode() {
  if (translator_) translator_->Flush();
  for (const auto& [key, block] : blocks_)
    for (uint16_t i = 1; i <= block->instructions; ++i) retired_[size_t(block->ops[i].kind)] += block->entries();
  blocks_.clear();
  std::fill(jump_cache_.begin(), jump_cache_.end(), JumpCacheEntry{});
  std::fill(std::begin(returns_), std::end(returns_), ReturnGuess{});
  cut_ = nullptr;
  std::memset(code_map_.data(), 0, code_map_.size());  // std::fill is a byte loop in instrumented builds
  flush_pending_ = false;
  std::atomic_ref<uint8_t>(state_.attention).store(stop_requested_ ? 1 : 0);
}

}  // namespace vt::cpu
