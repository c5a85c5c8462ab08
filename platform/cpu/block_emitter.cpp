#include "platform/cpu/block_emitter.h"

#if defined(__x86_64__)
#include <algorithm>
#include <cstring>

#include "platform/cpu/alu.h"
#include "platform/cpu/descriptor.h"
#include "platform/cpu/register_map.h"
#include "platform/cpu/translation_area.h"
#include "platform/machine.h"

namespace vt::cpu {
namespace {

using namespace Xbyak::util;
using H = HandlerId;
using Exit = BlockTranslator::ExitInfo;

constexpr uint16_t kMaxInstructions = 64;
constexpr uint32_t kCarryOverflow = packed_flags::kCarry | packed_flags::kOverflow;

// The register map's names, short.
constexpr auto& Word = RegisterMap::Word;
constexpr auto& Dword = RegisterMap::Dword;
constexpr auto& Byte = RegisterMap::Byte;
constexpr const Xbyak::Reg64& kReturnGuess = RegisterMap::kReturnGuess;
constexpr const Xbyak::Reg64& kCodeMap = RegisterMap::kCodeMap;
constexpr const Xbyak::Reg64& kState = RegisterMap::kState;
constexpr const Xbyak::Reg64& kMemory = RegisterMap::kMemory;

bool In(H h, H first, H last) { return uint16_t(h) >= uint16_t(first) && uint16_t(h) <= uint16_t(last); }
int Index(H h, H first) { return int(h) - int(first); }

// A 16-bit immediate as the assembler takes it: sign-extended.
uint32_t Imm16(uint16_t v) { return uint32_t(int32_t(int16_t(v))); }

bool IsAluGroup(H h, H first) { return In(h, first, H(uint16_t(first) + 7)); }

bool SameWindow(const AccessWindow& a, const AccessWindow& b) { return a.lo == b.lo && a.span == b.span; }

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

size_t BlockEmitter::DecodeFrom(uint16_t ip, std::vector<DecodedInstruction>* out) const {
  Cpu& cpu = translator_.cpu_;
  const SegmentCache& cs = block_.cs;
  const uint32_t size = cpu.memory_.size();
  CodeWindow window{cpu.memory_.base(), cs.base, cs.fetch_limit};
  const bool fetchable = cs.fetch_limit <= 0xFFFF && cs.base < size;
  if (fetchable) window.limit = std::min<uint32_t>(cs.fetch_limit, size - 1 - cs.base);
  uint16_t pc = ip;
  size_t covered = 0;
  for (uint16_t n = 0; n < kMaxInstructions; ++n) {
    DecodedInstruction d;
    if (fetchable) {
      d = cpu::Decode(window, pc);
    } else {
      d.handler = H::fetch_fault;
      d.op.ip = pc;
      d.ends_block = true;
    }
    out->push_back(d);
    const uint16_t next = uint16_t(pc + d.op.len);
    const bool wrapped = next < pc;
    if (!Covered(d)) break;
    ++covered;
    pc = next;
    if (d.ends_block || wrapped) break;
  }
  return covered;
}

bool BlockEmitter::Covered(const DecodedInstruction& d) const {
  const H h = PlainForm(d.handler);
  const Op& op = d.op;
  if (IsAluGroup(h, H::alu_m8_r8_0) || IsAluGroup(h, H::alu_m16_r16_0) || IsAluGroup(h, H::alu_r8_m8_0) ||
      IsAluGroup(h, H::alu_r16_m16_0) || IsAluGroup(h, H::alu_m8_imm_0) || IsAluGroup(h, H::alu_m16_imm_0) ||
      IsAluGroup(h, H::alu_r8_r8_0) || IsAluGroup(h, H::alu_r16_r16_0) || IsAluGroup(h, H::alu_r8_imm_0) ||
      IsAluGroup(h, H::alu_r16_imm_0) || In(h, H::jcc_0, H::jcc_15))
    return true;
  switch (h) {
    case H::test_m8_r8: case H::test_m16_r16: case H::test_m8_imm: case H::test_m16_imm:
    case H::inc_m8: case H::inc_m16: case H::dec_m8: case H::dec_m16:
    case H::not_m8: case H::not_m16: case H::neg_m8: case H::neg_m16:
    case H::mul_m8: case H::mul_m16: case H::imul_m8: case H::imul_m16:
    case H::shift_m8: case H::shift_m16:
    case H::mov_m8_r8: case H::mov_m16_r16: case H::mov_r8_m8: case H::mov_r16_m16:
    case H::mov_m8_imm: case H::mov_m16_imm: case H::mov_m16_seg:
    case H::test_r8_r8: case H::test_r16_r16: case H::test_r8_imm: case H::test_r16_imm:
    case H::inc_r8: case H::inc_r16: case H::dec_r8: case H::dec_r16:
    case H::not_r8: case H::not_r16: case H::neg_r8: case H::neg_r16:
    case H::mul_r8: case H::mul_r16: case H::imul_r8: case H::imul_r16:
    case H::shift_r8: case H::shift_r16:
    case H::mov_r8_r8: case H::mov_r16_r16: case H::mov_r8_imm: case H::mov_r16_imm: case H::mov_r16_seg:
    case H::lea: case H::xchg_r8_r8: case H::xchg_r16_r16:
    case H::nop: case H::cbw: case H::cwd: case H::clc: case H::stc: case H::cmc:
    case H::push_r16: case H::pop_r16: case H::push_seg: case H::push_imm: case H::leave:
    case H::jcxz: case H::loop: case H::jmp_near: case H::call_near: case H::ret_near:
    case H::call_far: case H::ret_far:
    case H::lods8: case H::lods16: case H::stos8: case H::stos16:
      return true;
    case H::mov_seg_r16: case H::mov_seg_m16: case H::pop_seg:
      return op.sub != kCS;
    case H::push_m16: case H::pop_m16:
      return op.base == kZeroOffset && op.index == kZeroOffset;
    case H::enter:
      return (op.imm2 & 31) == 0;
    case H::rep_movs8: case H::rep_movs16: case H::rep_stos8: case H::rep_stos16:
      return !context_.down;
    default:
      return false;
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
  switch (h) {
    case H::push_r16: case H::pop_r16: case H::push_seg: case H::push_imm: case H::call_near:
      return !guarded;
    case H::call_far:
      return !guarded || context_.protected_mode;
    case H::ret_near: case H::ret_far:  // a missed return guess or a stop request exits
    case H::enter: case H::leave: case H::lods8: case H::lods16: case H::stos8: case H::stos16:
    case H::rep_movs8: case H::rep_movs16: case H::rep_stos8: case H::rep_stos16: case H::mov_seg_m16:
      return true;
    case H::mov_seg_r16:
      return !same_load;
    case H::pop_seg:
      return !(guarded && same_load);
    case H::push_m16: case H::pop_m16:
      if (!guarded) return true;
      break;
    default:
      break;
  }
  if (d.memory_size == 0 || h == H::lea) return false;
  if (op.base != kZeroOffset || op.index != kZeroOffset) return true;
  // A direct access inside its segment cannot fail; a write checks for code where
  // there is some.
  const bool reads_only = h == H::mov_r8_m8 || h == H::mov_r16_m16 || IsAluGroup(h, H::alu_r8_m8_0) ||
                          IsAluGroup(h, H::alu_r16_m16_0) || h == H::alu_m8_r8_7 || h == H::alu_m16_r16_7 ||
                          h == H::alu_m8_imm_7 || h == H::alu_m16_imm_7 || h == H::test_m8_r8 ||
                          h == H::test_m16_r16 || h == H::test_m8_imm || h == H::test_m16_imm || h == H::mul_m8 ||
                          h == H::mul_m16 || h == H::imul_m8 || h == H::imul_m16 || h == H::push_m16;
  const SegmentCache& seg = SegmentOf(op.seg);
  const bool wide = d.memory_size != 1;
  const AccessWindow& w = reads_only ? (wide ? seg.read16 : seg.read8) : (wide ? seg.write16 : seg.write8);
  if (!w.Allows(op.disp)) return true;
  return !reads_only && (ahead || DirectWriteChecked(seg.base + op.disp));
}

bool BlockEmitter::DirectWriteChecked(uint32_t linear) const {
  const uint32_t p = linear >> 4;
  return check_writes_ || translator_.cpu_.code_map_[p] != 0 || OwnParagraph(p) || OwnParagraph(p + 1);
}

void BlockEmitter::ComputeFlagLiveness() {
  // First the code read ahead: a direct write there checks for code, so it may exit.
  const uint16_t live_at_end = LiveAtEnd();
  std::vector<FlagUse> uses;
  std::vector<bool> may_exit;
  for (size_t i = 0; i < covered_; ++i) {
    uses.push_back(FlagUseOf(decoded_[i]));
    may_exit.push_back(MayExit(i));
  }
  liveness_ = FlagLiveness(uses, may_exit, live_at_end);
}

// The flags the blocks after this one may read: of those it jumps to further on in its
// code segment or calls there, as their code stands now (the block goes when that
// changes), and all of them for an exit, a return, a far transfer and a jump back
// (where a stop request is looked at, with the flags exact).
uint16_t BlockEmitter::LiveAtEnd() {
  if (covered_ == 0 || covered_ < decoded_.size()) return FlagUse::kAll;
  const DecodedInstruction& last = decoded_[covered_ - 1];
  const H h = PlainForm(last.handler);
  const uint16_t next_ip = last.op.next_ip();
  if (In(h, H::jcc_0, H::jcc_15) || h == H::jcxz || h == H::loop)
    return LiveAtEntry(next_ip) | LiveAtEntry(last.op.imm);
  if (h == H::jmp_near) return LiveAtEntry(last.op.imm);
  if (h == H::call_near) return LiveAtEntry(last.op.imm, true);
  if (last.ends_block) return FlagUse::kAll;
  return LiveAtEntry(next_ip);
}

uint16_t BlockEmitter::LiveAtEntry(uint16_t ip, bool back_too) {
  if (ip <= block_.key.ip && !back_too) return FlagUse::kAll;
  std::vector<DecodedInstruction> ahead;
  const size_t covered = DecodeFrom(ip, &ahead);
  for (const DecodedInstruction& d : ahead) {
    const uint32_t first = block_.cs.base + d.op.ip;
    block_.read_ahead.emplace_back(first, first + (d.op.len ? d.op.len - 1 : 0));
  }
  if (covered < ahead.size() || !ahead.back().ends_block) return FlagUse::kAll;
  std::vector<FlagUse> uses;
  std::vector<bool> may_exit;
  for (size_t i = 0; i < covered; ++i) {
    uses.push_back(FlagUseOf(ahead[i]));
    may_exit.push_back(MayExit(ahead[i], false, true, false));
  }
  return FlagLiveness(uses, may_exit, FlagUse::kAll).live_at_entry();
}

const void* BlockEmitter::ColdStub(const Exit* exit) {
  const void* at = cold_.getCurr();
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
  return interpret_exits_[k] = ColdStub(&e);
}

const void* BlockEmitter::ExitOf(Exit::Kind kind) {
  auto it = other_exits_.find(kind);
  if (it != other_exits_.end()) return it->second;
  Exit& e = block_.exits.emplace_back();
  e.kind = kind;
  e.block = &block_;
  return other_exits_[kind] = ColdStub(&e);
}

void BlockEmitter::LinkTo(uint16_t ip, const SegmentCache* far_cs) {
  BlockTranslator::LinkSite& site = block_.sites.emplace_back();
  site.ip = ip;
  site.far_cs = far_cs;
  site.from = &block_;
  Exit& e = block_.exits.emplace_back();
  e.kind = Exit::kLink;
  e.block = &block_;
  e.site = &site;
  site.stub = static_cast<const uint8_t*>(ColdStub(&e));
  // Every loop passes a jump or call back, a far transfer or a return: a stop request
  // is seen there (after a call the flags the callee overwrites unread may be stale).
  if (far_cs || ip <= block_.key.ip) AttentionCheck(site.stub);
  site.jump = const_cast<uint8_t*>(getCurr());
  jmp(site.stub, T_NEAR);
}

void BlockEmitter::AttentionCheck(const void* exit) {
  cmp(byte[kState + offsetof(CpuState, attention)], 0);
  jne(exit);
}

size_t BlockEmitter::Emit() {
  covered_ = DecodeFrom(block_.key.ip, &decoded_);
  if (!block_.unguarded) guard_ = StackGuard(decoded_, covered_);
  PlanSegmentLoads();
  ComputeFlagLiveness();
  inc(qword[rip + static_cast<const void*>(block_.entries)]);
  bool open = true;
  size_t k = 0;
  for (; k < covered_ && open; ++k) {
    const Op& op = decoded_[k].op;
    if (guard_.any() && k == guard_.first()) EmitStackGuard(k);
    block_.ips.push_back(op.ip);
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
  if (op.base == kZeroOffset && op.index == kZeroOffset) mov(r11d, op.disp);
  else lea(r11d, ptr[e]);
  movzx(r11d, r11w);
}

void BlockEmitter::CheckWindow(const AccessWindow& w, const Xbyak::Reg32& offset, const Xbyak::Reg32& scratch,
                               const void* fail) {
  if (w.lo == 0 && w.span >= 0xFFFF) return;
  if (w.lo == 0) {
    cmp(offset, w.span);
  } else {
    lea(scratch, ptr[offset.cvt64() - int(w.lo)]);
    cmp(scratch, w.span);
  }
  ja(fail);
}

// The windows and the code map for all the stack accesses the guard covers, before the
// first of them (SP is as at entry there); any failure runs the block in the
// interpreter from there.
void BlockEmitter::EmitStackGuard(size_t k) {
  const SegmentCache& ss = context_.ss;
  Exit& e = block_.exits.emplace_back();
  e.kind = Exit::kStackGuard;
  e.index = uint16_t(k);
  e.block = &block_;
  const void* fail = ColdStub(&e);
  movzx(r10d, r8w);
  // Word accesses at SP + lo .. SP + hi, all inside the window and below 64 KiB: the
  // first at an offset that leaves room for the rest (below lo it wraps to a large one).
  const auto inside = [&](const AccessWindow& w, int lo, int hi) {
    const uint32_t top = std::min<uint32_t>(w.lo + w.span, 0xFFFE);
    if (w.lo + uint32_t(hi - lo) > top) {
      jmp(fail, T_NEAR);
      return;
    }
    const int offset = lo - int(w.lo);
    if (offset) lea(r11d, ptr[r10 + offset]);
    cmp(offset ? r11d : r10d, top - w.lo - uint32_t(hi - lo));
    ja(fail);
  };
  const bool same = SameWindow(ss.read16, ss.write16);
  if (guard_.writes() && guard_.reads() && same) {
    inside(ss.write16, std::min(guard_.write_lo(), guard_.read_lo()), std::max(guard_.write_hi(), guard_.read_hi()));
  } else {
    if (guard_.writes()) inside(ss.write16, guard_.write_lo(), guard_.write_hi());
    if (guard_.reads()) inside(ss.read16, guard_.read_lo(), guard_.read_hi());
  }
  if (guard_.writes()) {
    // The paragraphs written: two from the first at most, or four for a longer range.
    static_assert(StackGuard::kMaxWriteBytes <= 32 && Cpu::kCodeMapSlack >= 3);
    constexpr uint32_t kCode = Cpu::kDecodedCode | Cpu::kTranslatedCode;
    lea(r11d, ptr[r10 + int(ss.base) + guard_.write_lo()]);
    shr(r11d, 4);
    if (guard_.write_hi() + 2 - guard_.write_lo() <= 16) test(word[kCodeMap + r11], kCode * 0x0101);
    else test(dword[kCodeMap + r11], kCode * 0x01010101);
    jnz(fail);
  }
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

template <class F>
void BlockEmitter::WithByte(uint8_t offset, F f) {
  // AH..BH cannot be named beside a REX prefix: swap with the low byte around it.
  if (offset & 1) {
    const Xbyak::Reg8 lo(offset / 2), hi(4 + offset / 2);
    xchg(lo, hi);
    f(lo);
    xchg(lo, hi);
  } else {
    f(Byte(offset));
  }
}

// Taken with LAHF and SETO (PUSHF is microcoded and slow here), without touching the
// host flags, so a jump right after still tests them directly: LAHF into a copy of
// AX, swapped back.
void BlockEmitter::FlagsOut(size_t k) {
  if (!liveness_.needed(k)) return;
  mov(r9d, eax);
  lahf();
  xchg(eax, r9d);
  seto(r9b);
  fresh_ = true;
}

void BlockEmitter::MergeCarryOverflow(size_t k) {
  if (!liveness_.needed(k)) return;
  setc(r10b);
  seto(r11b);
  and_(r9d, ~kCarryOverflow);
  or_(r9b, r11b);
  movzx(r10d, r10b);
  shl(r10d, packed_flags::kShift);
  or_(r9d, r10d);
}

void BlockEmitter::CarryIn() { bt(r9d, packed_flags::kShift); }

// b: an operand or an immediate.
template <class B>
void BlockEmitter::Alu(int n, const Xbyak::Operand& a, const B& b) {
  switch (n) {
    case alu::kAdd: add(a, b); break;
    case alu::kOr: or_(a, b); break;
    case alu::kAdc: adc(a, b); break;
    case alu::kSbb: sbb(a, b); break;
    case alu::kAnd: and_(a, b); break;
    case alu::kSub: sub(a, b); break;
    case alu::kXor: xor_(a, b); break;
    default: cmp(a, b); break;
  }
}

void BlockEmitter::Shift(int n, const Xbyak::Operand& a, int count) {
  switch (n) {
    case alu::kRol: rol(a, count); break;
    case alu::kRor: ror(a, count); break;
    case alu::kRcl: rcl(a, count); break;
    case alu::kRcr: rcr(a, count); break;
    case alu::kShr: shr(a, count); break;
    case alu::kSar: sar(a, count); break;
    default: shl(a, count); break;
  }
}

void BlockEmitter::JumpIf(int condition, Xbyak::Label& target, bool fresh) {
  if (fresh) {
    switch (condition) {
      case 0: jo(target, T_NEAR); break;
      case 1: jno(target, T_NEAR); break;
      case 2: jb(target, T_NEAR); break;
      case 3: jnb(target, T_NEAR); break;
      case 4: jz(target, T_NEAR); break;
      case 5: jnz(target, T_NEAR); break;
      case 6: jbe(target, T_NEAR); break;
      case 7: ja(target, T_NEAR); break;
      case 8: js(target, T_NEAR); break;
      case 9: jns(target, T_NEAR); break;
      case 10: jp(target, T_NEAR); break;
      case 11: jnp(target, T_NEAR); break;
      case 12: jl(target, T_NEAR); break;
      case 13: jge(target, T_NEAR); break;
      case 14: jle(target, T_NEAR); break;
      default: jg(target, T_NEAR); break;
    }
    return;
  }
  // From the flags word: the even conditions hold when the bits are set.
  constexpr uint32_t kShift = packed_flags::kShift;
  static constexpr uint32_t kMask[6] = {packed_flags::kOverflow,       flag::kCarry << kShift,
                                        flag::kZero << kShift,         (flag::kCarry | flag::kZero) << kShift,
                                        flag::kSign << kShift,         flag::kParity << kShift};
  if (condition < 12) {
    test(r9d, kMask[condition / 2]);
  } else {
    mov(r10d, r9d);
    shr(r10d, 7 + kShift);
    xor_(r10d, r9d);
    and_(r10d, packed_flags::kOverflow);  // SF != OF
    if (condition >= 14) {
      mov(r11d, r9d);
      and_(r11d, flag::kZero << kShift);
      or_(r10d, r11d);
    }
  }
  if (condition % 2 == 0) jnz(target, T_NEAR);
  else jz(target, T_NEAR);
}

void BlockEmitter::Push(size_t k, const Xbyak::Reg16* value, uint16_t imm) {
  const SegmentCache& ss = context_.ss;
  lea(r10d, ptr[r8 - 2]);
  movzx(r10d, r10w);
  if (!guard_.covers(k)) {
    const void* fail = ExitAt(k);
    CheckWindow(ss.write16, r10d, r11d, fail);
    CheckCode(r10d, ss.base, r11d, fail);
  }
  if (value) mov(word[kMemory + r10 + int(ss.base)], *value);
  else mov(word[kMemory + r10 + int(ss.base)], imm);
  mov(r8d, r10d);
}

void BlockEmitter::Pop(size_t k) {
  const SegmentCache& ss = context_.ss;
  movzx(r10d, r8w);
  if (!guard_.covers(k)) CheckWindow(ss.read16, r10d, r11d, ExitAt(k));
  movzx(r11d, word[kMemory + r10 + int(ss.base)]);
}

// The value a segment load at k takes, where the block itself just set it: a register
// loaded from a segment register or an immediate (with only segment loads after), or
// what the push right before put on the stack.
std::optional<uint16_t> BlockEmitter::KnownLoadValue(size_t k) const {
  const DecodedInstruction& d = decoded_[k];
  const H h = PlainForm(d.handler);
  if (h == H::mov_seg_r16) {
    for (size_t j = k; j-- > 0;) {
      const DecodedInstruction& before = decoded_[j];
      const H b = PlainForm(before.handler);
      if (b == H::mov_seg_r16) continue;
      if (b == H::mov_r16_seg && before.op.rm == d.op.rm) return SegmentOf(before.op.sub).selector;
      if (b == H::mov_r16_imm && before.op.rm == d.op.rm) return before.op.imm;
      return std::nullopt;
    }
    return std::nullopt;
  }
  if (h == H::pop_seg && k > 0) {
    const DecodedInstruction& before = decoded_[k - 1];
    const H b = PlainForm(before.handler);
    if (b == H::push_seg) return SegmentOf(before.op.sub).selector;
    if (b == H::push_imm) return before.op.imm;
  }
  return std::nullopt;
}

// The table holds `descriptor` for `selector` now: the block watches those 8 bytes and
// goes when they change, so it needs no look at run time.
bool BlockEmitter::WatchDescriptor(uint16_t selector, uint64_t descriptor) {
  if (IsNullSelector(selector) || SelectorInLdt(selector) || uint32_t(selector | 7) > context_.gdt.limit)
    return false;
  const uint32_t address = context_.gdt.base + SelectorIndex(selector);
  uint64_t table = 0;
  std::memcpy(&table, translator_.cpu_.memory_.Span(address, sizeof table), sizeof table);
  if (table != descriptor) return false;
  block_.read_ahead.emplace_back(address, address + 7);
  return true;
}

// Segment loads that leave their register as it was: nothing to check in real mode; in
// protected mode the table holds the descriptor now, and the block goes when it changes.
void BlockEmitter::PlanSegmentLoads() {
  same_load_.assign(covered_, false);
  for (size_t k = 0; k < covered_; ++k) {
    const std::optional<uint16_t> value = KnownLoadValue(k);
    const SegmentCache& c = SegmentOf(decoded_[k].op.sub);
    if (!value || *value != c.selector) continue;
    if (context_.protected_mode && !WatchDescriptor(c.selector, c.descriptor)) continue;
    same_load_[k] = true;
  }
}

// A load of a value only known at run time: it must be the selector the context holds
// (whose descriptor the block watches in protected mode).
void BlockEmitter::CheckSegmentLoad(size_t k, uint8_t seg, const Xbyak::Reg16& value) {
  const SegmentCache& c = SegmentOf(seg);
  const void* fail = ExitAt(k);
  if (context_.protected_mode && !WatchDescriptor(c.selector, c.descriptor)) {
    jmp(fail, T_NEAR);
    return;
  }
  cmp(value, Imm16(c.selector));
  jne(fail);
}

void BlockEmitter::PushShadow(uint64_t key, Xbyak::Label& landing, bool far) {
  add(kReturnGuess.cvt8(), int(sizeof(ShadowEntry)));
  if (far && context_.protected_mode && !WatchDescriptor(block_.cs.selector, block_.cs.descriptor)) {
    mov(qword[kReturnGuess + offsetof(ShadowEntry, key)], 0);  // never a hit
    return;
  }
  mov(r10, key);
  mov(qword[kReturnGuess + offsetof(ShadowEntry, key)], r10);
  lea(r10, ptr[rip + landing]);
  mov(qword[kReturnGuess + offsetof(ShadowEntry, landing)], r10);
}

void BlockEmitter::StoreRegisters() {
  RegisterMap::Store(*this);
  mov(ptr[rip + &translator_.area_->runtime().flags], RegisterMap::kFlags);
}

void BlockEmitter::LoadRegisters() {
  RegisterMap::Load(*this);
  mov(RegisterMap::kFlags, ptr[rip + &translator_.area_->runtime().flags]);
}

// A short repeated move or store, checked against its windows and the code map and
// then done inline; anything else goes to the helper (at repeat_helper_,
// which the caller places).
void BlockEmitter::RepeatInline(size_t k) {
  const Op& op = decoded_[k].op;
  const H h = decoded_[k].handler;
  const bool move = h == H::rep_movs8 || h == H::rep_movs16;
  const bool wide = h == H::rep_movs16 || h == H::rep_stos16;
  const uint32_t size = wide ? 2 : 1;
  const SegmentCache& from = SegmentOf(op.seg);
  const SegmentCache& to = context_.es;
  repeat_helper_ = &labels_.emplace_back();
  Xbyak::Label& done = labels_.emplace_back();
  // Five paragraphs at most to look up in the code map: a dword and a byte.
  constexpr uint32_t kMaxBytes = 64;
  static_assert(Cpu::kCodeMapSlack >= 3);
  movzx(r10d, cx);
  test(r10d, r10d);
  jz(done, T_NEAR);
  cmp(r10d, kMaxBytes / size);
  ja(*repeat_helper_, T_NEAR);
  if (wide) lea(r11d, ptr[r10 + r10]);
  else mov(r11d, r10d);
  // A window is one range of offsets, at most up to 64 KiB less an element: its first
  // and last element inside it, the whole run is, without wrapping.
  const auto inside = [&](const Xbyak::Reg16& offset, const AccessWindow& w) {
    movzx(r10d, offset);
    if (w.lo != 0) {
      cmp(r10d, w.lo);
      jb(*repeat_helper_, T_NEAR);
    }
    lea(r10d, ptr[r10 + r11 - int(size)]);
    cmp(r10d, w.lo + w.span);
    ja(*repeat_helper_, T_NEAR);
  };
  inside(di, wide ? to.write16 : to.write8);
  if (move) inside(si, wide ? from.read16 : from.read8);
  movzx(r10d, di);
  lea(r11d, ptr[r10 + r11 + int(to.base - 1)]);
  shr(r11d, 4);
  cmp(byte[kCodeMap + r11], 0);
  jne(*repeat_helper_, T_NEAR);
  add(r10d, to.base);
  shr(r10d, 4);
  cmp(dword[kCodeMap + r10], 0);
  jne(*repeat_helper_, T_NEAR);
  if (move) {
    movzx(esi, si);
    lea(rsi, ptr[kMemory + rsi + int(from.base)]);
  }
  movzx(edi, di);
  lea(rdi, ptr[kMemory + rdi + int(to.base)]);
  Xbyak::Label& element = labels_.emplace_back();
  Xbyak::Label& moved = labels_.emplace_back();
  movzx(r11d, cx);  // the run's bytes
  if (wide) add(r11d, r11d);
  if (move) {
    // A run onto itself or onto bytes apart from its source is one copy; an overlap
    // repeats elements as the guest's order makes it, so that goes element by element.
    Xbyak::Label& apart = labels_.emplace_back();
    Xbyak::Label& distance = labels_.emplace_back();
    mov(r10, rdi);
    sub(r10, rsi);
    jz(apart);
    jns(distance);
    neg(r10);
    L(distance);
    cmp(r10, r11);
    jb(element, T_NEAR);
    L(apart);
  }
  BulkInline(move, wide);
  if (move) {
    jmp(moved, T_NEAR);
    L(element);
    movzx(ecx, cx);
    if (wide) {
      mov(r10w, word[rsi]);
      mov(word[rdi], r10w);
    } else {
      mov(r10b, byte[rsi]);
      mov(byte[rdi], r10b);
    }
    add(rsi, size);
    add(rdi, size);
    dec(ecx);
    jnz(element);
    L(moved);
    sub(rsi, kMemory);
    sub(esi, from.base);
  }
  sub(rdi, kMemory);
  sub(edi, to.base);
  L(done);
}

// The r11 bytes (1 to 64) of a checked run from rdi on, AL or AX spread over a qword
// or copied from rsi: a qword at a time with the last one ending at the run's end
// (over the one before), shorter runs in pieces of 4, 2 and 1 bytes. rsi and rdi end
// after the run, CX at 0.
void BlockEmitter::BulkInline(bool move, bool wide) {
  Xbyak::Label& pieces = labels_.emplace_back();
  Xbyak::Label& qwords = labels_.emplace_back();
  Xbyak::Label& finished = labels_.emplace_back();
  if (!move) {
    if (wide) movzx(r10d, ax);
    else movzx(r10d, al);
    mov(rcx, wide ? 0x0001000100010001ull : 0x0101010101010101ull);
    imul(r10, rcx);
  }
  cmp(r11d, 8);
  jb(pieces, T_NEAR);
  lea(rcx, ptr[rdi + r11 - 8]);
  L(qwords);
  if (move) {
    mov(r10, qword[rsi]);
    add(rsi, 8);
  }
  mov(qword[rdi], r10);
  add(rdi, 8);
  cmp(rdi, rcx);
  jb(qwords);
  sub(rcx, rdi);  // the last qword's place from here: -7 to 0
  if (move) {
    mov(r10, qword[rsi + rcx]);
    lea(rsi, ptr[rsi + rcx + 8]);
  }
  mov(qword[rdi + rcx], r10);
  lea(rdi, ptr[rdi + rcx + 8]);
  jmp(finished, T_NEAR);
  L(pieces);
  for (int piece : {4, 2, 1}) {
    if (wide && piece == 1) break;
    Xbyak::Label& skip = labels_.emplace_back();
    test(r11b, piece);
    jz(skip);
    const Xbyak::Reg& part = piece == 4 ? Xbyak::Reg(r10d) : piece == 2 ? Xbyak::Reg(r10w) : Xbyak::Reg(r10b);
    if (move) {
      mov(part, ptr[rsi]);
      add(rsi, piece);
    }
    mov(ptr[rdi], part);
    add(rdi, piece);
    L(skip);
  }
  L(finished);
  xor_(ecx, ecx);
}

bool BlockEmitter::EmitInstruction(size_t k) {
  const DecodedInstruction& d = decoded_[k];
  const Op& op = d.op;
  const H h = PlainForm(d.handler);
  const bool fresh = fresh_;
  fresh_ = false;
  Xbyak::RegExp m;
  const uint16_t next_ip = op.next_ip();
  const uint64_t cs_key = uint64_t(1) << 32 | uint64_t(block_.cs.selector) << 16;

  // ALU operations.
  if (IsAluGroup(h, H::alu_r8_r8_0) || IsAluGroup(h, H::alu_r16_r16_0) || IsAluGroup(h, H::alu_r8_imm_0) ||
      IsAluGroup(h, H::alu_r16_imm_0)) {
    const bool wide = IsAluGroup(h, H::alu_r16_r16_0) || IsAluGroup(h, H::alu_r16_imm_0);
    const bool imm = IsAluGroup(h, H::alu_r8_imm_0) || IsAluGroup(h, H::alu_r16_imm_0);
    const H first = wide ? (imm ? H::alu_r16_imm_0 : H::alu_r16_r16_0) : (imm ? H::alu_r8_imm_0 : H::alu_r8_r8_0);
    const int n = Index(h, first);
    if (n == alu::kAdc || n == alu::kSbb) CarryIn();
    if (wide && imm) Alu(n, Word(op.rm), Imm16(op.imm));
    else if (wide) Alu(n, Word(op.rm), Word(op.reg));
    else if (imm) Alu(n, Byte(op.rm), uint32_t(uint8_t(op.imm)));
    else Alu(n, Byte(op.rm), Byte(op.reg));
    FlagsOut(k);
    return true;
  }
  for (H first : {H::alu_m8_r8_0, H::alu_m16_r16_0, H::alu_r8_m8_0, H::alu_r16_m16_0, H::alu_m8_imm_0,
                  H::alu_m16_imm_0}) {
    if (!IsAluGroup(h, first)) continue;
    const int n = Index(h, first);
    const bool wide = first == H::alu_m16_r16_0 || first == H::alu_r16_m16_0 || first == H::alu_m16_imm_0;
    const bool to_memory = first != H::alu_r8_m8_0 && first != H::alu_r16_m16_0;
    if (!Operand(k, wide ? 2 : 1, to_memory && n != alu::kCmp, &m)) return false;
    // A byte register only read: taken out first (that changes the host flags).
    const bool reads_byte = first == H::alu_m8_r8_0 || (first == H::alu_r8_m8_0 && n == alu::kCmp);
    const Xbyak::Reg8 source = reads_byte ? ByteSource(op.reg) : Byte(0);
    if (n == alu::kAdc || n == alu::kSbb) CarryIn();
    if (first == H::alu_m16_imm_0) Alu(n, word_ptr(m), Imm16(op.imm));
    else if (first == H::alu_m8_imm_0) Alu(n, byte_ptr(m), uint32_t(uint8_t(op.imm)));
    else if (first == H::alu_m16_r16_0) Alu(n, word_ptr(m), Word(op.reg));
    else if (first == H::alu_r16_m16_0) Alu(n, Word(op.reg), word_ptr(m));
    else if (first == H::alu_m8_r8_0) Alu(n, byte_ptr(m), source);
    else if (reads_byte) Alu(n, source, byte_ptr(m));
    else WithByte(op.reg, [&](const Xbyak::Reg8& r) { Alu(n, r, byte_ptr(m)); });
    FlagsOut(k);
    return true;
  }
  if (In(h, H::jcc_0, H::jcc_15)) {
    Xbyak::Label& taken = labels_.emplace_back();
    JumpIf(Index(h, H::jcc_0), taken, fresh);
    LinkTo(next_ip, nullptr);
    L(taken);
    LinkTo(op.imm, nullptr);
    return false;
  }

  switch (h) {
    case H::test_r8_r8:
      test(Byte(op.rm), Byte(op.reg));
      FlagsOut(k);
      return true;
    case H::test_r16_r16: test(Word(op.rm), Word(op.reg)); FlagsOut(k); return true;
    case H::test_r8_imm: test(Byte(op.rm), uint8_t(op.imm)); FlagsOut(k); return true;
    case H::test_r16_imm: test(Word(op.rm), Imm16(op.imm)); FlagsOut(k); return true;
    case H::test_m8_r8:
      if (!Operand(k, 1, false, &m)) return false;
      test(byte_ptr(m), ByteSource(op.reg));
      FlagsOut(k);
      return true;
    case H::test_m16_r16:
      if (!Operand(k, 2, false, &m)) return false;
      test(word_ptr(m), Word(op.reg));
      FlagsOut(k);
      return true;
    case H::test_m8_imm:
      if (!Operand(k, 1, false, &m)) return false;
      test(byte_ptr(m), uint8_t(op.imm));
      FlagsOut(k);
      return true;
    case H::test_m16_imm:
      if (!Operand(k, 2, false, &m)) return false;
      test(word_ptr(m), Imm16(op.imm));
      FlagsOut(k);
      return true;

    case H::inc_r8: case H::dec_r8: case H::inc_r16: case H::dec_r16: {
      const bool wide = h == H::inc_r16 || h == H::dec_r16;
      const bool up = h == H::inc_r8 || h == H::inc_r16;
      if (liveness_.needed(k) && (liveness_.live_after(k) & flag::kCarry)) CarryIn();
      if (wide) up ? inc(Word(op.rm)) : dec(Word(op.rm));
      else up ? inc(Byte(op.rm)) : dec(Byte(op.rm));
      FlagsOut(k);
      return true;
    }
    case H::inc_m8: case H::dec_m8: case H::inc_m16: case H::dec_m16: {
      const bool wide = h == H::inc_m16 || h == H::dec_m16;
      const bool up = h == H::inc_m8 || h == H::inc_m16;
      if (!Operand(k, wide ? 2 : 1, true, &m)) return false;
      if (liveness_.needed(k) && (liveness_.live_after(k) & flag::kCarry)) CarryIn();
      if (wide) up ? inc(word_ptr(m)) : dec(word_ptr(m));
      else up ? inc(byte_ptr(m)) : dec(byte_ptr(m));
      FlagsOut(k);
      return true;
    }
    case H::not_r8: not_(Byte(op.rm)); return true;
    case H::not_r16: not_(Word(op.rm)); return true;
    case H::neg_r8: neg(Byte(op.rm)); FlagsOut(k); return true;
    case H::neg_r16: neg(Word(op.rm)); FlagsOut(k); return true;
    case H::not_m8: case H::not_m16: case H::neg_m8: case H::neg_m16: {
      const bool wide = h == H::not_m16 || h == H::neg_m16;
      if (!Operand(k, wide ? 2 : 1, true, &m)) return false;
      const Xbyak::Address a = wide ? word_ptr(m) : byte_ptr(m);
      if (h == H::not_m8 || h == H::not_m16) {
        not_(a);
      } else {
        neg(a);
        FlagsOut(k);
      }
      return true;
    }

    case H::mul_r8: mul(Byte(op.rm)); MergeCarryOverflow(k); return true;
    case H::mul_r16: mul(Word(op.rm)); MergeCarryOverflow(k); return true;
    case H::imul_r8: imul(Byte(op.rm)); MergeCarryOverflow(k); return true;
    case H::imul_r16: imul(Word(op.rm)); MergeCarryOverflow(k); return true;
    case H::mul_m8: case H::mul_m16: case H::imul_m8: case H::imul_m16: {
      const bool wide = h == H::mul_m16 || h == H::imul_m16;
      if (!Operand(k, wide ? 2 : 1, false, &m)) return false;
      const Xbyak::Address a = wide ? word_ptr(m) : byte_ptr(m);
      if (h == H::mul_m8 || h == H::mul_m16) mul(a);
      else imul(a);
      MergeCarryOverflow(k);
      return true;
    }

    case H::shift_r8: case H::shift_r16: case H::shift_m8: case H::shift_m16: {
      const bool wide = h == H::shift_r16 || h == H::shift_m16;
      const bool memory = h == H::shift_m8 || h == H::shift_m16;
      const int count = op.imm & 31;
      if (memory && !Operand(k, wide ? 2 : 1, true, &m)) return false;
      if (count == 0) return true;
      if (op.sub == alu::kRcl || op.sub == alu::kRcr) CarryIn();
      if (memory) Shift(op.sub, wide ? word_ptr(m) : byte_ptr(m), count);
      else if (wide) Shift(op.sub, Word(op.rm), count);
      else Shift(op.sub, Byte(op.rm), count);
      if (op.sub < alu::kShl) MergeCarryOverflow(k);
      else FlagsOut(k);
      return true;
    }

    case H::mov_r8_r8: mov(Byte(op.rm), Byte(op.reg)); return true;
    case H::mov_r16_r16: mov(Word(op.rm), Word(op.reg)); return true;
    case H::mov_r8_imm: mov(Byte(op.rm), uint8_t(op.imm)); return true;
    case H::mov_r16_imm: mov(Word(op.rm), op.imm); return true;
    case H::mov_r16_seg: mov(Word(op.rm), SegmentOf(op.sub).selector); return true;
    case H::mov_m8_r8:
      if (!Operand(k, 1, true, &m)) return false;
      mov(byte_ptr(m), ByteSource(op.reg));
      return true;
    case H::mov_m16_r16:
      if (!Operand(k, 2, true, &m)) return false;
      mov(word_ptr(m), Word(op.reg));
      return true;
    case H::mov_r8_m8:
      if (!Operand(k, 1, false, &m)) return false;
      if (op.reg & 1) {
        // AH..BH: rotated into the low byte around the load (the flags are not the guest's here).
        ror(Dword(op.reg), 8);
        mov(Byte(uint8_t(op.reg - 1)), byte_ptr(m));
        rol(Dword(op.reg), 8);
      } else {
        mov(Byte(op.reg), byte_ptr(m));
      }
      return true;
    case H::mov_r16_m16:
      if (!Operand(k, 2, false, &m)) return false;
      mov(Word(op.reg), word_ptr(m));
      return true;
    case H::mov_m8_imm:
      if (!Operand(k, 1, true, &m)) return false;
      mov(byte_ptr(m), uint8_t(op.imm));
      return true;
    case H::mov_m16_imm:
      if (!Operand(k, 2, true, &m)) return false;
      mov(word_ptr(m), op.imm);
      return true;
    case H::mov_m16_seg:
      if (!Operand(k, 2, true, &m)) return false;
      mov(word_ptr(m), SegmentOf(op.sub).selector);
      return true;
    case H::mov_seg_r16:
      if (!same_load_[k]) CheckSegmentLoad(k, op.sub, Word(op.rm));
      return true;
    case H::mov_seg_m16:
      if (!Operand(k, 2, false, &m)) return false;
      mov(r11w, word_ptr(m));
      CheckSegmentLoad(k, op.sub, r11w);
      return true;
    case H::lea:
      EffectiveOffset(op);
      mov(Word(op.reg), r11w);
      return true;
    case H::xchg_r8_r8: xchg(Byte(op.rm), Byte(op.reg)); return true;
    case H::xchg_r16_r16: xchg(Word(op.rm), Word(op.reg)); return true;
    case H::nop: return true;
    case H::cbw: cbw(); return true;
    case H::cwd: cwd(); return true;
    case H::clc: and_(r9d, ~packed_flags::kCarry); return true;
    case H::stc: or_(r9d, packed_flags::kCarry); return true;
    case H::cmc: xor_(r9d, packed_flags::kCarry); return true;

    case H::push_r16: Push(k, &Word(op.reg), 0); return true;
    case H::push_imm: Push(k, nullptr, op.imm); return true;
    case H::push_seg: Push(k, nullptr, SegmentOf(op.sub).selector); return true;
    case H::push_m16: {
      if (!Operand(k, 2, false, &m)) return false;
      // Checked first, as the interpreter does; the value is read after the stack's checks.
      const SegmentCache& ss = context_.ss;
      lea(r10d, ptr[r8 - 2]);
      movzx(r10d, r10w);
      if (!guard_.covers(k)) {
        const void* fail = ExitAt(k);
        CheckWindow(ss.write16, r10d, r11d, fail);
        CheckCode(r10d, ss.base, r11d, fail);
      }
      mov(r11w, word_ptr(m));
      mov(word[kMemory + r10 + int(ss.base)], r11w);
      mov(r8d, r10d);
      return true;
    }
    case H::pop_r16:
      Pop(k);
      add(r8w, 2);
      mov(Word(op.reg), r11w);
      return true;
    case H::pop_seg:
      if (!same_load_[k] || !guard_.covers(k)) Pop(k);
      if (!same_load_[k]) CheckSegmentLoad(k, op.sub, r11w);
      add(r8w, 2);
      return true;
    case H::pop_m16:
      Pop(k);
      if (!Operand(k, 2, true, &m)) return false;
      mov(word_ptr(m), r11w);
      add(r8w, 2);
      return true;
    case H::enter:
      Push(k, &Word(OffsetOf(kBP)), 0);
      mov(bp, r8w);
      if (op.imm) sub(r8w, Imm16(op.imm));
      return true;
    case H::leave: {
      const SegmentCache& ss = context_.ss;
      movzx(r10d, bp);
      CheckWindow(ss.read16, r10d, r11d, ExitAt(k));
      mov(bp, word[kMemory + r10 + int(ss.base)]);
      lea(r8d, ptr[r10 + 2]);
      return true;
    }

    case H::lods8: case H::lods16: {
      const bool wide = h == H::lods16;
      const SegmentCache& seg = SegmentOf(op.seg);
      movzx(r11d, si);
      CheckWindow(wide ? seg.read16 : seg.read8, r11d, r10d, ExitAt(k));
      if (wide) mov(ax, word[kMemory + r11 + int(seg.base)]);
      else mov(al, byte[kMemory + r11 + int(seg.base)]);
      lea(esi, ptr[rsi + (context_.down ? -1 : 1) * (wide ? 2 : 1)]);
      return true;
    }
    case H::stos8: case H::stos16: {
      const bool wide = h == H::stos16;
      const SegmentCache& es = context_.es;
      const void* fail = ExitAt(k);
      movzx(r11d, di);
      CheckWindow(wide ? es.write16 : es.write8, r11d, r10d, fail);
      CheckCode(r11d, es.base, r10d, fail);
      if (wide) mov(word[kMemory + r11 + int(es.base)], ax);
      else mov(byte[kMemory + r11 + int(es.base)], al);
      lea(edi, ptr[rdi + (context_.down ? -1 : 1) * (wide ? 2 : 1)]);
      return true;
    }
    case H::rep_movs8: case H::rep_movs16: case H::rep_stos8: case H::rep_stos16: {
      RepeatInline(k);
      Xbyak::Label& done = labels_.emplace_back();
      jmp(done, T_NEAR);
      L(*repeat_helper_);
      StoreRegisters();
      mov(rdi, reinterpret_cast<uint64_t>(&translator_));
      mov(esi, uint32_t(d.handler) | uint32_t(op.seg) << 16);
      mov(rax, reinterpret_cast<uint64_t>(&BlockTranslator::RepeatHelper));
      call(rax);
      mov(r10d, eax);
      LoadRegisters();
      test(r10d, r10d);
      jnz(ExitAt(k));
      L(done);
      return true;
    }

    case H::jcxz: {
      Xbyak::Label& taken = labels_.emplace_back();
      test(cx, cx);
      jz(taken, T_NEAR);
      LinkTo(next_ip, nullptr);
      L(taken);
      LinkTo(op.imm, nullptr);
      return false;
    }
    case H::loop: {
      Xbyak::Label& taken = labels_.emplace_back();
      dec(cx);
      jnz(taken, T_NEAR);
      LinkTo(next_ip, nullptr);
      L(taken);
      LinkTo(op.imm, nullptr);
      return false;
    }
    case H::jmp_near:
      LinkTo(op.imm, nullptr);
      return false;
    case H::call_near: {
      Xbyak::Label& landing = labels_.emplace_back();
      Push(k, nullptr, next_ip);
      PushShadow(cs_key | next_ip, landing, false);
      LinkTo(op.imm, nullptr);
      L(landing);
      LinkTo(next_ip, nullptr);
      return false;
    }
    case H::ret_near: {
      AttentionCheck(ExitAt(k));
      Xbyak::Label& miss = labels_.emplace_back();
      Pop(k);
      add(r8w, Imm16(uint16_t(2 + op.imm)));
      mov(r10, cs_key);
      or_(r10, r11);
      cmp(r10, qword[kReturnGuess + offsetof(ShadowEntry, key)]);
      jne(miss, T_NEAR);
      mov(r10, qword[kReturnGuess + offsetof(ShadowEntry, landing)]);
      sub(kReturnGuess.cvt8(), int(sizeof(ShadowEntry)));
      jmp(r10);
      L(miss);
      sub(kReturnGuess.cvt8(), int(sizeof(ShadowEntry)));
      jmp(ExitOf(Exit::kIndirect), T_NEAR);
      return false;
    }
    case H::call_far: {
      Cpu& cpu = translator_.cpu_;
      const void* fail = ExitAt(k);
      const uint16_t selector = op.imm2;
      SegmentCache target;
      uint64_t expected = 0;
      uint32_t table_address = 0;
      if (!context_.protected_mode) {
        target = SegmentCache::Real(selector, cpu.real_top_);
      } else {
        // The checks of a far call through this descriptor, made here once; at run time
        // the table must still hold it, with its accessed bit.
        SegmentDescriptor desc;
        uint32_t address = 0;
        const uint8_t cpl = context_.cpl;
        bool ok = !IsNullSelector(selector) && !SelectorInLdt(selector) &&
                  uint32_t(SelectorIndex(selector)) + 7 <= context_.gdt.limit;
        if (ok) {
          address = context_.gdt.base + SelectorIndex(selector);
          std::memcpy(&desc, cpu.memory_.Span(address, sizeof desc), sizeof desc);
          desc.access |= SegmentDescriptor::kAccessed;
          const bool conforming = desc.access & SegmentDescriptor::kConforming;
          ok = desc.is_code() && desc.present() && cpu.SegmentFits(desc) &&
               (conforming ? desc.dpl() <= cpl : (SelectorRpl(selector) <= cpl && desc.dpl() == cpl));
        }
        if (!ok) {
          jmp(fail, T_NEAR);
          block_.kinds.pop_back();
          return false;
        }
        target = SegmentCache::FromDescriptor(uint16_t((selector & 0xFFFC) | cpl), desc);
        std::memcpy(&expected, &desc, sizeof expected);
        table_address = address;
      }
      const SegmentCache& ss = context_.ss;
      const bool guarded = guard_.covers(k);
      for (int delta : {2, 4}) {
        if (guarded) break;
        lea(r11d, ptr[r8 - delta]);
        movzx(r11d, r11w);
        CheckWindow(ss.write16, r11d, r10d, fail);
      }
      if (context_.protected_mode && !WatchDescriptor(selector, expected)) {
        mov(r11, expected);
        cmp(qword[kMemory + int(table_address)], r11);
        jne(fail);
      }
      for (int delta : {2, 4}) {
        if (guarded) break;
        lea(r11d, ptr[r8 - delta]);
        movzx(r11d, r11w);
        CheckCode(r11d, ss.base, r10d, fail);
      }
      Xbyak::Label& landing = labels_.emplace_back();
      if (guarded) {
        // The guard keeps the two words from wrapping: one store, which the far return's
        // one read then takes straight from the store buffer.
        lea(r11d, ptr[r8 - 4]);
        movzx(r11d, r11w);
        mov(dword[kMemory + r11 + int(ss.base)], uint32_t(block_.cs.selector) << 16 | next_ip);
      } else {
        lea(r11d, ptr[r8 - 2]);
        movzx(r11d, r11w);
        mov(word[kMemory + r11 + int(ss.base)], block_.cs.selector);
        lea(r11d, ptr[r8 - 4]);
        movzx(r11d, r11w);
        mov(word[kMemory + r11 + int(ss.base)], next_ip);
      }
      mov(r8d, r11d);
      PushShadow(cs_key | next_ip, landing, true);
      const SegmentCache& far_cs = block_.far_cs.emplace_back(target);
      LinkTo(op.imm, &far_cs);
      L(landing);
      LinkTo(next_ip, nullptr);
      return false;
    }
    case H::ret_far: {
      const SegmentCache& ss = context_.ss;
      const void* fail = ExitAt(k);
      AttentionCheck(fail);
      movzx(r10d, r8w);
      if (guard_.covers(k)) {
        // The guard keeps the two words from wrapping: one read, offset below segment.
        mov(r11d, dword[kMemory + r10 + int(ss.base)]);
      } else {
        CheckWindow(ss.read16, r10d, r11d, fail);
        lea(r11d, ptr[r10 + 2]);
        movzx(r11d, r11w);
        CheckWindow(ss.read16, r11d, r10d, fail);
        movzx(r10d, r8w);
        movzx(r11d, word[kMemory + r11 + int(ss.base)]);
        shl(r11d, 16);
        mov(r11w, word[kMemory + r10 + int(ss.base)]);
      }
      bts(r11, 32);
      cmp(r11, qword[kReturnGuess + offsetof(ShadowEntry, key)]);
      jne(fail);
      add(r8w, Imm16(uint16_t(4 + op.imm)));
      mov(r10, qword[kReturnGuess + offsetof(ShadowEntry, landing)]);
      sub(kReturnGuess.cvt8(), int(sizeof(ShadowEntry)));
      jmp(r10);
      return false;
    }
    default:
      jmp(ExitAt(k), T_NEAR);
      block_.kinds.pop_back();
      return false;
  }
}

}  // namespace vt::cpu

#endif
