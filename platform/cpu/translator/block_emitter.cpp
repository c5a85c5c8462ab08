#include "platform/cpu/translator/block_emitter.h"

#if defined(__x86_64__)
#include <algorithm>

#include "platform/cpu/translator/emitter_support.h"
#include "platform/cpu/alu.h"
#include "platform/cpu/instruction_forms.h"
#include "platform/cpu/translator/translation_area.h"
#include "platform/machine.h"

namespace vt::cpu {

using namespace emitter;

namespace {

constexpr uint16_t kMaxInstructions = 64;

bool OpensEveryOffset(const AccessWindow& w) { return w.lo == 0 && w.span >= 0xFFFF; }

}  // namespace

BlockEmitter::BlockEmitter(BlockTranslator& translator, TranslatedBlock& block, const GuestContext& context,
                           uint8_t* at, size_t room, uint8_t* cold_at, size_t cold_room, bool check_writes)
    : CodeGenerator(room, at),
      translator_(translator),
      block_(block),
      context_(context),
      cold_(cold_room, cold_at),
      check_writes_(check_writes) {}

const SegmentCache& BlockEmitter::SegmentOf(uint8_t seg) const {
  switch (seg) {
    case kES: return context_.es;
    case kCS: return block_.cs;
    case kSS: return context_.ss;
    default: return context_.ds;
  }
}

size_t BlockEmitter::DecodeFrom(uint16_t ip, std::vector<DecodedInstruction>* out, bool inline_calls) const {
  Cpu& cpu = translator_.cpu_;
  const SegmentCache& cs = block_.cs;
  const uint32_t size = cpu.memory_.size();
  CodeWindow window{cpu.memory_.base(), cs.base, cs.fetch_limit};
  const bool fetchable = cs.fetch_limit <= 0xFFFF && cs.base < size;
  if (fetchable) window.limit = std::min<uint32_t>(cs.fetch_limit, size - 1 - cs.base);
  uint16_t pc = ip;
  size_t covered = 0;
  constexpr size_t kNoCall = SIZE_MAX;
  size_t call = kNoCall;  // a call inlined up to here, its return still ahead
  uint16_t return_ip = 0;
  // A callee that does not reach its return: the call ends the block after all.
  const auto end_at_call = [&] {
    if (call == kNoCall) return;
    out->resize(call + 1);
    covered = call + 1;
  };
  for (uint16_t n = 0; n < kMaxInstructions; ++n) {
    DecodedInstruction d;
    if (fetchable) {
      d = cpu::Decode(window, pc, cpu.model_);
    } else {
      d.handler = H::fetch_fault;
      d.op.ip = pc;
      d.ends_block = true;
    }
    out->push_back(d);
    const uint16_t next = uint16_t(pc + d.op.len);
    const bool wrapped = next < pc;
    if (!Covered(d)) {
      end_at_call();
      return covered;
    }
    ++covered;
    const H h = PlainForm(d.handler);
    if (inline_calls && call == kNoCall && !wrapped && h == H::call_near) {
      call = out->size() - 1;
      return_ip = next;
      pc = d.op.imm;
      continue;
    }
    if (call != kNoCall && h == H::ret_near) {
      call = kNoCall;
      pc = return_ip;
      continue;
    }
    pc = next;
    if (d.ends_block || wrapped) break;
  }
  end_at_call();
  return covered;
}

bool BlockEmitter::Covered(const DecodedInstruction& d) const {
  const H h = PlainForm(d.handler);
  const Op& op = d.op;
  if (FormOf(h).family == InstructionForm::Family::kInterpreted) return false;
  switch (h) {
    case H::mov_seg_r16: case H::mov_seg_m16: case H::pop_seg:
      return op.sub != kCS;
    case H::push_m16: case H::pop_m16:
      return op.base == kZeroOffset && op.index == kZeroOffset;
    case H::enter:
      return (op.imm2 & 31) == 0;
    case H::shift_m8: case H::shift_m16: case H::shift_r8: case H::shift_r16:
      return op.sub != alu::kSetMinusOne;
    case H::rep_movs8: case H::rep_movs16: case H::rep_stos8: case H::rep_stos16:
      return !context_.down;
    default:
      return true;
  }
}

bool BlockEmitter::MayExit(size_t k) const {
  return MayExit(decoded_[k], guard_.covers(k) && k != guard_.first(), false, same_load_[k]);
}

// `guarded`: its stack accesses are the guard's; `ahead`: of a block not yet
// translated, where any write may come to check for code; `same_load`: a segment load
// known to leave the register as it is.
bool BlockEmitter::MayExit(const DecodedInstruction& d, bool guarded, bool ahead, bool same_load) const {
  const H h = PlainForm(d.handler);
  const Op& op = d.op;
  const InstructionForm& form = FormOf(h);
  switch (h) {
    case H::call_far:  // the target's descriptor is looked at in protected mode
      if (context_.protected_mode) return true;
      break;
    case H::mov_seg_r16:
      return !same_load;
    case H::pop_seg:
      return !(guarded && same_load);
    default:
      break;
  }
  if (form.exits == InstructionForm::Exits::kAlways) return true;
  if (form.exits == InstructionForm::Exits::kUnlessGuarded && !guarded) return true;
  if (d.memory_size == 0 || h == H::lea) return false;
  const bool reads_only = form.reads_memory_only;
  const SegmentCache& seg = SegmentOf(op.seg);
  const bool wide = d.memory_size != 1;
  const AccessWindow& w = reads_only ? (wide ? seg.read16 : seg.read8) : (wide ? seg.write16 : seg.write8);
  // A read through a window of every offset cannot fail (a real-mode byte, say).
  if (op.base != kZeroOffset || op.index != kZeroOffset) return !(reads_only && OpensEveryOffset(w));
  // A direct access inside its segment cannot fail; a write checks for code where
  // there is some.
  if (!w.Allows(op.disp)) return true;
  return !reads_only && (ahead || DirectWriteChecked(seg.base + op.disp));
}

bool BlockEmitter::LinksBack(const std::vector<DecodedInstruction>& block, size_t covered, uint16_t entry) {
  if (covered == 0 || covered < block.size()) return false;
  const DecodedInstruction& last = block[covered - 1];
  const H h = PlainForm(last.handler);
  const bool near = In(h, H::jcc_0, H::jcc_15) || h == H::jcxz || h == H::loop || h == H::jmp_near ||
                    h == H::call_near;
  return (near && last.op.imm <= entry) || last.op.next_ip() <= entry;
}

bool BlockEmitter::DirectWriteChecked(uint32_t linear) const {
  const uint32_t p = linear >> 4;
  return check_writes_ || translator_.cpu_.code_map_[p] != 0 || OwnParagraph(p) || OwnParagraph(p + 1);
}

const void* BlockEmitter::ColdStub(const Exit* exit, int rebuild) {
  const void* at = cold_.getCurr();
  if (rebuild >= 0) RebuildFlags(size_t(rebuild));
  cold_.mov(r10, reinterpret_cast<uint64_t>(exit));
  cold_.jmp(translator_.area_->exit_common, T_NEAR);
  return at;
}

const void* BlockEmitter::ExitAt(size_t k) {
  auto it = interpret_exits_.find(k);
  if (it != interpret_exits_.end()) return it->second;
  Exit& e = block_.exits.emplace_back();
  e.kind = Exit::kInterpret;
  e.index = uint16_t(k);
  e.block = &block_;
  return interpret_exits_[k] = ColdStub(&e, rebuild_from_[k]);
}

const void* BlockEmitter::IndirectExit(size_t k) {
  Exit& e = block_.exits.emplace_back();
  e.kind = Exit::kIndirect;
  e.index = uint16_t(k + 1);
  e.block = &block_;
  return ColdStub(&e, rebuild_from_[k]);
}

BlockTranslator::LinkSite& BlockEmitter::NewSite(uint16_t ip, const SegmentCache* far_cs) {
  BlockTranslator::LinkSite& site = block_.sites.emplace_back();
  site.ip = ip;
  site.far_cs = far_cs;
  site.from = &block_;
  Exit& e = block_.exits.emplace_back();
  e.kind = Exit::kLink;
  e.block = &block_;
  e.site = &site;
  site.stub = static_cast<const uint8_t*>(ColdStub(&e));
  return site;
}

BlockTranslator::LinkSite& BlockEmitter::LinkTo(uint16_t ip, const SegmentCache* far_cs, uint8_t* guess_rel32) {
  BlockTranslator::LinkSite& site = NewSite(ip, far_cs);
  // Every loop passes a block that jumps or calls back (which looks at the start), a
  // far transfer or a return: a stop request is seen there, with the flags exact.
  if (far_cs) AttentionCheck(site.stub);
  site.jump = getCurr();
  jmp(site.stub, T_NEAR);
  site.rel32 = const_cast<uint8_t*>(getCurr()) - 4;
  site.guess_rel32 = guess_rel32;
  return site;
}

void BlockEmitter::AttentionCheck(const void* exit) {
  cmp(byte[kState + offsetof(CpuState, attention)], 0);
  jne(exit);
}

size_t BlockEmitter::Emit() {
  covered_ = DecodeFrom(block_.key.ip, &decoded_, true);
  if (!block_.unguarded) guard_ = StackGuard(decoded_, covered_);
  PlanSegmentLoads();
  ComputeFlagLiveness();
  inc(qword[rip + static_cast<const void*>(block_.entries)]);
  if (LinksBack(decoded_, covered_, block_.key.ip)) AttentionCheck(ExitAt(0));
  bool open = true;
  size_t k = 0;
  for (; k < covered_ && open; ++k) {
    const Op& op = decoded_[k].op;
    if (guard_.any() && k == guard_.first()) EmitStackGuard(k);
    block_.ips.push_back(op.ip);
    block_.lengths.push_back(op.len);
    block_.kinds.push_back(op.kind);
    open = EmitInstruction(k);
    if (open == false && block_.kinds.size() == k) break;  // always faults: left to the interpreter
    for (uint16_t i = 0; i < op.len; ++i) {
      const uint32_t p = (block_.cs.base + uint16_t(op.ip + i)) >> 4;
      if (block_.paragraphs.empty() || block_.paragraphs.back() != p) block_.paragraphs.push_back(p);
    }
  }
  const size_t emitted = block_.kinds.size();
  const uint16_t end_ip = emitted < decoded_.size() ? decoded_[emitted].op.ip
                                                   : uint16_t(decoded_.back().op.ip + decoded_.back().op.len);
  block_.ips.resize(emitted);
  block_.lengths.resize(emitted);
  block_.ips.push_back(end_ip);
  if (open) {
    if (covered_ < decoded_.size()) jmp(ExitAt(covered_), T_NEAR);
    else LinkTo(end_ip, nullptr);
  }
  for (const auto& [first, last] : block_.read_ahead)
    for (uint32_t p = first >> 4; p <= last >> 4; ++p) block_.paragraphs.push_back(p);
  std::sort(block_.paragraphs.begin(), block_.paragraphs.end());
  block_.paragraphs.erase(std::unique(block_.paragraphs.begin(), block_.paragraphs.end()), block_.paragraphs.end());
  return getSize();
}

bool BlockEmitter::OwnParagraph(uint32_t paragraph) const {
  for (const DecodedInstruction& d : decoded_) {
    const uint32_t first = block_.cs.base + d.op.ip, last = first + (d.op.len ? d.op.len - 1 : 0);
    if (first >> 4 <= paragraph && paragraph <= last >> 4) return true;
  }
  for (const auto& [first, last] : block_.read_ahead)
    if (first >> 4 <= paragraph && paragraph <= last >> 4) return true;
  return false;
}

void BlockEmitter::EffectiveOffset(const Op& op) {
  Xbyak::RegExp e(int(int16_t(op.disp)));
  if (op.base != kZeroOffset) e = e + Dword(op.base);
  if (op.index != kZeroOffset) e = e + Dword(op.index);
  if (op.base == kZeroOffset && op.index == kZeroOffset) {
    mov(r11d, op.disp);
  } else if (op.disp == 0 && (op.base == kZeroOffset || op.index == kZeroOffset)) {
    movzx(r11d, Word(op.base == kZeroOffset ? op.index : op.base));
    return;
  } else {
    lea(r11d, ptr[e]);
  }
  movzx(r11d, r11w);
}

void BlockEmitter::CheckWindow(const AccessWindow& w, const Xbyak::Reg32& offset, const Xbyak::Reg32& scratch,
                               const void* fail) {
  if (OpensEveryOffset(w)) return;
  if (w.lo == 0) {
    cmp(offset, w.span);
  } else {
    lea(scratch, ptr[offset.cvt64() - int(w.lo)]);
    cmp(scratch, w.span);
  }
  ja(fail);
}

// The code map marks a paragraph before code too, so a write of one or two bytes
// needs one look, at its first byte.
void BlockEmitter::CheckCode(const Xbyak::Reg32& offset, uint32_t base, const Xbyak::Reg32& scratch,
                             const void* fail) {
  lea(scratch, ptr[offset.cvt64() + int(base)]);
  shr(scratch, 4);
  cmp(byte[kCodeMap + scratch.cvt64()], 0);
  jne(fail);
}

void BlockEmitter::CheckCodeAt(uint32_t linear, const void* fail) {
  cmp(byte[kCodeMap + int(linear >> 4)], 0);
  jne(fail);
}

bool BlockEmitter::Operand(size_t k, int size, bool write, Xbyak::RegExp* address) {
  const Op& op = decoded_[k].op;
  const SegmentCache& seg = SegmentOf(op.seg);
  const AccessWindow& w = write ? (size == 1 ? seg.write8 : seg.write16) : (size == 1 ? seg.read8 : seg.read16);
  const void* fail = ExitAt(k);
  if (op.base == kZeroOffset && op.index == kZeroOffset) {
    if (!w.Allows(op.disp)) {
      jmp(fail, T_NEAR);
      block_.kinds.pop_back();
      return false;
    }
    const uint32_t linear = seg.base + op.disp;
    if (write) {
      // No code there now: the translator drops this block when some appears.
      if (DirectWriteChecked(linear)) CheckCodeAt(linear, fail);
      else block_.unchecked.push_back(linear >> 4);
    }
    *address = kMemory + int(linear);
    return true;
  }
  EffectiveOffset(op);
  CheckWindow(w, r11d, r10d, fail);
  if (write) CheckCode(r11d, seg.base, r10d, fail);
  *address = kMemory + r11 + int(seg.base);
  return true;
}

// A byte register to read beside a REX prefix: AL..BL themselves, AH..BH copied into r10b.
Xbyak::Reg8 BlockEmitter::ByteSource(uint8_t offset) {
  if (!(offset & 1)) return Byte(offset);
  mov(r10d, Dword(offset));
  shr(r10d, 8);
  return r10b;
}

bool BlockEmitter::EmitInstruction(size_t k) {
  const bool fresh = fresh_;
  fresh_ = false;
  std::optional<bool> open;
  switch (FormOf(decoded_[k].handler).family) {
    case InstructionForm::Family::kArithmetic: open = EmitArithmetic(k); break;
    case InstructionForm::Family::kMove: open = EmitMove(k); break;
    case InstructionForm::Family::kStack: open = EmitStack(k); break;
    case InstructionForm::Family::kString: open = EmitString(k); break;
    case InstructionForm::Family::kControl: open = EmitControl(k, fresh); break;
    case InstructionForm::Family::kInterpreted: break;
  }
  if (open) return *open;
  // Covered by no family: left to the interpreter.
  jmp(ExitAt(k), T_NEAR);
  block_.kinds.pop_back();
  return false;
}

}  // namespace vt::cpu

#endif
