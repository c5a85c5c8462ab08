// The block emitter's stack: PUSH and POP forms, ENTER and LEAVE, and the guard that
// checks a run of stack accesses once.
#include "platform/cpu/translator/block_emitter.h"

#if defined(__x86_64__)
#include <algorithm>

#include "platform/cpu/translator/emitter_support.h"
#include "platform/machine.h"

namespace vt::cpu {

using namespace emitter;

namespace {

bool SameWindow(const AccessWindow& a, const AccessWindow& b) { return a.lo == b.lo && a.span == b.span; }

}  // namespace

std::optional<bool> BlockEmitter::EmitStack(size_t k) {
  const Op& op = decoded_[k].op;
  const H h = PlainForm(decoded_[k].handler);
  Xbyak::RegExp m;
  switch (h) {
    case H::push_r16: Push(k, &Word(op.reg), 0); return true;
    case H::push_sp_decremented:  // SP after the decrement (8086 family): r10 holds it off the guard
      if (guard_.covers(k)) lea(r11d, ptr[r8 - 2]);
      Push(k, guard_.covers(k) ? &r11w : &r10w, 0);
      return true;
    case H::push_imm: Push(k, nullptr, op.imm); return true;
    case H::push_seg: Push(k, nullptr, SegmentOf(op.sub).selector); return true;
    case H::push_m16: {
      if (!Operand(k, 2, false, &m)) return false;
      // Checked first, as the interpreter does; the value is read after the stack's checks.
      const SegmentCache& ss = context_.ss;
      if (guard_.covers(k)) {
        lea(r8d, ptr[r8 - 2]);
        mov(r11w, word_ptr(m));
        mov(word[kMemory + r8 + int(ss.base)], r11w);
        return true;
      }
      lea(r10d, ptr[r8 - 2]);
      movzx(r10d, r10w);
      const void* fail = ExitAt(k);
      CheckWindow(ss.write16, r10d, r11d, fail);
      CheckCode(r10d, ss.base, r11d, fail);
      mov(r11w, word_ptr(m));
      mov(word[kMemory + r10 + int(ss.base)], r11w);
      mov(r8d, r10d);
      return true;
    }
    case H::pop_r16:
      Pop(k);
      Popped(k);
      mov(Word(op.reg), r11w);
      return true;
    case H::pop_seg:
      if (!same_load_[k] || !guard_.covers(k)) Pop(k);
      if (!same_load_[k]) CheckSegmentLoad(k, op.sub, r11w);
      Popped(k);
      return true;
    case H::pop_m16:
      Pop(k);
      if (!Operand(k, 2, true, &m)) return false;
      mov(word_ptr(m), r11w);
      Popped(k);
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
      movzx(r8d, r8w);
      return true;
    }
    default:
      return std::nullopt;
  }
}

// SP in r8 is always zero-extended. Under the guard SP never wraps (it stays from 0 to
// FFFFh all through the run), so it moves with a LEA, which leaves the host flags alone.
void BlockEmitter::Push(size_t k, const Xbyak::Reg16* value, uint16_t imm) {
  const SegmentCache& ss = context_.ss;
  if (guard_.covers(k)) {
    // Stored below SP first: PUSH SP pushes the value from before.
    const Xbyak::Address slot = word[kMemory + r8 + int(ss.base) - 2];
    if (value) mov(slot, *value);
    else mov(slot, imm);
    lea(r8d, ptr[r8 - 2]);
    return;
  }
  lea(r10d, ptr[r8 - 2]);
  movzx(r10d, r10w);
  const void* fail = ExitAt(k);
  CheckWindow(ss.write16, r10d, r11d, fail);
  CheckCode(r10d, ss.base, r11d, fail);
  if (value) mov(word[kMemory + r10 + int(ss.base)], *value);
  else mov(word[kMemory + r10 + int(ss.base)], imm);
  mov(r8d, r10d);
}

void BlockEmitter::Pop(size_t k) {
  const SegmentCache& ss = context_.ss;
  if (!guard_.covers(k)) CheckWindow(ss.read16, r8d, r11d, ExitAt(k));
  movzx(r11d, word[kMemory + r8 + int(ss.base)]);
}

void BlockEmitter::Popped(size_t k) {
  if (guard_.covers(k)) lea(r8d, ptr[r8 + 2]);
  else add(r8w, 2);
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
  const void* fail = ColdStub(&e, rebuild_from_[k]);
  movzx(r10d, r8w);
  // Word accesses at SP + lo .. SP + hi, all inside the window and below FFFEh (so that
  // SP after the highest pop is FFFFh at most): the first at an offset that leaves room
  // for the rest (below lo it wraps to a large one).
  const auto inside = [&](const AccessWindow& w, int lo, int hi) {
    const uint32_t top = std::min<uint32_t>(w.lo + w.span, 0xFFFD);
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

}  // namespace vt::cpu

#endif
