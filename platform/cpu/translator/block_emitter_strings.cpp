// The block emitter's string instructions: LODS and STOS, and repeated MOVS and STOS
// inline or through the repeat helper.
#include "platform/cpu/translator/block_emitter.h"

#if defined(__x86_64__)
#include "platform/cpu/translator/emitter_support.h"
#include "platform/cpu/translator/translation_area.h"
#include "platform/machine.h"

namespace vt::cpu {

using namespace emitter;

std::optional<bool> BlockEmitter::EmitString(size_t k) {
  const DecodedInstruction& d = decoded_[k];
  const Op& op = d.op;
  const H h = PlainForm(d.handler);
  switch (h) {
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
    default:
      return std::nullopt;
  }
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

}  // namespace vt::cpu

#endif
