// The block emitter's control transfers: Jcc, JCXZ, LOOP, JMP, near and far CALL and RET,
// and the ring of return guesses.
#include "platform/cpu/translator/block_emitter.h"

#if defined(__x86_64__)
#include <cstring>

#include "platform/cpu/descriptor.h"
#include "platform/cpu/translator/emitter_support.h"
#include "platform/cpu/translator/translation_area.h"
#include "platform/machine.h"

namespace vt::cpu {

using namespace emitter;

std::optional<bool> BlockEmitter::EmitControl(size_t k, bool fresh) {
  const Op& op = decoded_[k].op;
  const H h = PlainForm(decoded_[k].handler);
  const uint16_t next_ip = op.next_ip();
  const uint64_t cs_key = uint64_t(1) << 32 | uint64_t(block_.cs.selector) << 16;

  if (In(h, H::jcc_0, H::jcc_15)) {
    const int condition = Index(h, H::jcc_0);
    if (deferred_ && FlagsForLinkNeeded(live_at_target_)) {
      Xbyak::Label& taken = labels_.emplace_back();
      JumpIf(condition, taken, fresh);
      FlagsForLink(live_at_next_);
      LinkTo(next_ip, nullptr);
      L(taken);
      FlagsForLink(live_at_target_);
      LinkTo(op.imm, nullptr);
      return false;
    }
    LinkIf(condition, op.imm, fresh);
    if (deferred_) FlagsForLink(live_at_next_);
    LinkTo(next_ip, nullptr);
    return false;
  }
  switch (h) {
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
      if (GoesOn(k)) {
        Push(k, nullptr, next_ip);
        return true;
      }
      Xbyak::Label& landing = labels_.emplace_back();
      Push(k, nullptr, next_ip);
      uint8_t* const guess = PushShadow(cs_key | next_ip, landing, false);
      LinkTo(op.imm, nullptr);
      L(landing);
      LinkTo(next_ip, nullptr, guess);
      return false;
    }
    case H::ret_near: {
      if (GoesOn(k)) {
        // To the instruction after its call, or to the run loop.
        Pop(k);
        add(r8w, Imm16(uint16_t(2 + op.imm)));
        cmp(r11w, Imm16(decoded_[k + 1].op.ip));
        jne(IndirectExit(k));
        return true;
      }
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
      jmp(IndirectExit(k), T_NEAR);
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
        lea(r8d, ptr[r8 - 4]);
        mov(dword[kMemory + r8 + int(ss.base)], uint32_t(block_.cs.selector) << 16 | next_ip);
      } else {
        lea(r11d, ptr[r8 - 2]);
        movzx(r11d, r11w);
        mov(word[kMemory + r11 + int(ss.base)], block_.cs.selector);
        lea(r11d, ptr[r8 - 4]);
        movzx(r11d, r11w);
        mov(word[kMemory + r11 + int(ss.base)], next_ip);
        mov(r8d, r11d);
      }
      uint8_t* const guess = PushShadow(cs_key | next_ip, landing, true);
      const SegmentCache& far_cs = block_.far_cs.emplace_back(target);
      LinkTo(op.imm, &far_cs);
      L(landing);
      LinkTo(next_ip, nullptr, guess);
      return false;
    }
    case H::ret_far: {
      const SegmentCache& ss = context_.ss;
      const void* fail = ExitAt(k);
      AttentionCheck(fail);
      if (guard_.covers(k)) {
        // The guard keeps the two words from wrapping: one read, offset below segment.
        mov(r11d, dword[kMemory + r8 + int(ss.base)]);
      } else {
        movzx(r10d, r8w);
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
      return std::nullopt;
  }
}

// The host condition (the guest's numbering, which is the host's) that holds where the
// guest's does: itself on fresh host flags, else after a test of the flags word.
int BlockEmitter::HostCondition(int condition, bool fresh) {
  if (fresh) return condition;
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
  constexpr int kNotZero = 5, kZero = 4;
  return condition % 2 == 0 ? kNotZero : kZero;
}

void BlockEmitter::JumpIf(int condition, Xbyak::Label& target, bool fresh) {
  switch (HostCondition(condition, fresh)) {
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
}

void BlockEmitter::LinkIf(int condition, uint16_t ip, bool fresh) {
  BlockTranslator::LinkSite& site = NewSite(ip, nullptr);
  const int host = HostCondition(condition, fresh);
  site.jump = getCurr();
  db(0x0F);
  db(0x80 + host);  // Jcc rel32
  site.rel32 = const_cast<uint8_t*>(getCurr());
  dd(uint32_t(int32_t(site.stub - (site.rel32 + 4))));
}

uint8_t* BlockEmitter::PushShadow(uint64_t key, Xbyak::Label& landing, bool far) {
  add(kReturnGuess.cvt8(), int(sizeof(ShadowEntry)));
  if (far && context_.protected_mode && !WatchDescriptor(block_.cs.selector, block_.cs.descriptor)) {
    mov(qword[kReturnGuess + offsetof(ShadowEntry, key)], 0);  // never a hit
    return nullptr;
  }
  mov(r10, key);
  mov(qword[kReturnGuess + offsetof(ShadowEntry, key)], r10);
  lea(r10, ptr[rip + landing]);
  uint8_t* const rel32 = const_cast<uint8_t*>(getCurr()) - 4;
  mov(qword[kReturnGuess + offsetof(ShadowEntry, landing)], r10);
  return rel32;
}

}  // namespace vt::cpu

#endif
