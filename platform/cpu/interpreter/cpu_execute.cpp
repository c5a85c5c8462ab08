// The interpreter loop: threaded dispatch over decoded ops (GCC's labels as values).
// Each handler does one instruction and jumps straight to the next op's handler; a
// control transfer goes to the block it leads to through the op's cached link.
//
// Each handler ends in a dispatch of its own, so that the host predicts each one by
// itself: GCC must neither merge the handlers' common tails nor hoist their loads.
#pragma GCC optimize("no-crossjumping", "no-gcse")
#include <cstring>

#include "platform/cpu/alu.h"
#include "platform/cpu/cpu.h"
#include "platform/cpu/decimal_adjust.h"
#include "platform/cpu/descriptor.h"
#include "platform/devices/io_bus.h"
#include "platform/machine.h"

namespace vt::cpu {
namespace {

inline uint16_t Get16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline uint64_t Get64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

constexpr size_t kJumpCacheMask = 4096 - 1;
inline size_t JumpCacheIndex(uint64_t key) {
  const uint32_t h = (uint32_t(key) ^ uint32_t(key >> 29)) * 0x9E3779B1u;
  return (h >> 20) & kJumpCacheMask;
}

}  // namespace

Block* Cpu::Lookup(uint16_t ip) {
  const uint64_t key = CodeKey(ip);
  JumpCacheEntry& entry = jump_cache_[JumpCacheIndex(key)];
  if (entry.key == key) return entry.block;
  auto it = blocks_.find(key);
  Block* block = it != blocks_.end() ? it->second.get() : Translate(key, ip);
  entry = {key, block};
  return block;
}

RunResult Cpu::Execute(Block* first) { return count_cycles_ ? Interpret<true>(first) : Interpret<false>(first); }

template <bool kCounting>
RunResult Cpu::Interpret(Block* first) {
  static const void* const kHandlers[] = {
#define VT_LABEL(name) &&h_##name,
      VT_CPU_HANDLERS(VT_LABEL)
#undef VT_LABEL
  };
  static_assert(sizeof kHandlers / sizeof kHandlers[0] == size_t(HandlerId::kCount));
  if (!first) {
    (kCounting ? counting_handlers_ : plain_handlers_) = kHandlers;
    return {};
  }

  CpuState& s = state_;
  uint8_t* const mem = memory_.base();
  uint8_t* const regs = reinterpret_cast<uint8_t*>(s.regs);
  const uint8_t* const code_map = code_map_.data();
  Op* entry = nullptr;  // first op of the block being run
  Op* next = nullptr;
  Op* op = nullptr;
  RunResult result;
  uint8_t fault_vector = 0;
  uint16_t fault_code = 0;
  constexpr bool counting = kCounting;

#define R8(offset) regs[offset]
#define R16(offset) (*reinterpret_cast<uint16_t*>(regs + (offset)))
#define AX R16(OffsetOf(kAX))
#define CX R16(OffsetOf(kCX))
#define DX R16(OffsetOf(kDX))
#define BX R16(OffsetOf(kBX))
#define SP R16(OffsetOf(kSP))
#define BP R16(OffsetOf(kBP))
#define SI R16(OffsetOf(kSI))
#define DI R16(OffsetOf(kDI))
#define AL R8(OffsetOf(kAL))
// A byte register is written as its whole word, so that a later word read of the
// register is forwarded from the store instead of waiting for it.
#define SET_R8(offset, value)                                                        \
  do {                                                                               \
    const uint8_t o_ = (offset);                                                     \
    const uint32_t v_ = uint8_t(value);                                              \
    uint16_t& w_ = R16(o_ & 0xFE);                                                   \
    const unsigned shift_ = (o_ & 1u) * 8;                                           \
    w_ = uint16_t((w_ & ~(0xFFu << shift_)) | (v_ << shift_));                       \
  } while (0)
#define AH R8(OffsetOf(kAH))
#define LO s.flags_lo
#define OF s.overflow

// With cycle counting on: the clocks of `op`, which runs next.
#define CHARGE() \
  if constexpr (counting) cycles_ += CyclesBefore(Block::Of(entry)->timing[size_t(op - entry)], *op, s)
#define NEXT()              \
  do {                      \
    ++op;                   \
    CHARGE();               \
    goto* op->handler;      \
  } while (0)
#define FAULT(vector, code)      \
  do {                           \
    fault_vector = (vector);     \
    fault_code = (code);         \
    goto raise_fault;            \
  } while (0)
// A segment overrun: #GP, or #SS for the stack segment (in real mode the 80286 raises
// #GP for every segment).
#define STACK_FAULT() FAULT(s.protected_mode ? CpuFault::kStack : real_stack_fault_, 0)
#define SEGMENT_FAULT(seg) \
  FAULT((seg) != kSS ? CpuFault::kGeneralProtection : s.protected_mode ? CpuFault::kStack : real_stack_fault_, 0)
#define FAULT_IF_FAILED(load)                               \
  do {                                                      \
    const SegmentLoad l_ = (load);                          \
    if (!l_.ok) FAULT(l_.vector, l_.error_code);            \
  } while (0)

// The offset of a far pointer's second word: it wraps inside the segment in real mode.
#define SECOND_WORD(off) (s.protected_mode ? (off) + 2 : uint32_t(uint16_t((off) + 2)))
// The effective address of the op's memory operand.
#define OFFSET() uint32_t(uint16_t(R16(op->base) + R16(op->index) + op->disp))
// var: the word at the effective address, checked for reading.
#define READ_WORD(var)                                                               \
  const uint32_t var##_off = OFFSET();                                               \
  const SegmentCache& var##_seg = s.seg[op->seg];                                    \
  if (__builtin_expect(!var##_seg.read16.Allows(var##_off), 0)) SEGMENT_FAULT(op->seg); \
  const uint16_t var = Get16(mem + var##_seg.base + var##_off)
// After a store: notes a write into decoded code.
#define WROTE(ptr, size)                                                                      \
  if (__builtin_expect(code_map[uint32_t((ptr) - mem) >> 4] |                                 \
                           code_map[uint32_t((ptr) - mem + (size) - 1) >> 4], 0))             \
  NoteCodeWrite(uint32_t((ptr) - mem), (size), op, entry)

#define PUSH(value)                                                        \
  do {                                                                     \
    const uint16_t v_ = (value);                                           \
    const uint16_t sp_ = uint16_t(SP - 2);                                 \
    const SegmentCache& ss_ = s.seg[kSS];                                  \
    if (__builtin_expect(!ss_.write16.Allows(sp_), 0)) STACK_FAULT(); \
    uint8_t* const p_ = mem + ss_.base + sp_;                              \
    Put16(p_, v_);                                                         \
    WROTE(p_, 2);                                                          \
    SP = sp_;                                                              \
  } while (0)
// var: the word at SS:SP+delta, checked; SP is left alone.
#define PEEK(var, delta)                                                   \
  const SegmentCache& var##_ss = s.seg[kSS];                               \
  const uint16_t var##_sp = uint16_t(SP + (delta));                        \
  if (__builtin_expect(!var##_ss.read16.Allows(var##_sp), 0)) STACK_FAULT(); \
  const uint16_t var = Get16(mem + var##_ss.base + var##_sp)
#define POP(var) \
  PEEK(var, 0);  \
  SP = uint16_t(SP + 2)

// Segment register loads; real mode needs no descriptor (and nothing when unchanged),
// protected mode nothing when the register holds the selector with the descriptor
// the table has for it now.
#define LOAD_SEGMENT(reg, value)                                             \
  do {                                                                       \
    const uint16_t v_ = (value);                                             \
    SegmentCache& c_ = s.seg[reg];                                           \
    if (!s.protected_mode) {                                                 \
      if (c_.selector != v_) c_ = SegmentCache::Real(v_, real_top_);         \
    } else if (c_.selector != v_ || SelectorInLdt(v_) || uint32_t(v_ | 7) > s.gdt.limit || \
               Get64(mem + s.gdt.base + SelectorIndex(v_)) != c_.descriptor) { \
      FAULT_IF_FAILED(LoadData(SegReg(reg), v_));                            \
    }                                                                        \
  } while (0)
#define LOAD_CODE(value, transfer)                                           \
  do {                                                                       \
    const uint16_t v_ = (value);                                             \
    if (!s.protected_mode) {                                                 \
      if (s.seg[kCS].selector != v_) s.seg[kCS] = SegmentCache::Real(v_, real_top_); \
    } else {                                                                 \
      FAULT_IF_FAILED(LoadCode(v_, transfer));                               \
    }                                                                        \
  } while (0)

// Control transfers: a fixed near target, a computed near target, a far target.
// Enters a block: counts it and dispatches its first op, here, in every handler that
// transfers control (a stop request or decoded code to drop are seen here first).
#define GO(target)                                                                \
  do {                                                                            \
    next = (target);                                                              \
    if (__builtin_expect(std::atomic_ref<uint8_t>(s.attention).load(std::memory_order_relaxed) != 0, 0)) \
      goto attend;                                                                \
    entry = next;                                                                 \
    ++entry[-1].entries;                                                          \
    op = entry;                                                                   \
    CHARGE();                                                                     \
    goto* op->handler;                                                            \
  } while (0)
#define JUMP(target)                                   \
  do {                                                 \
    Op* t_ = op->link;                                 \
    if (__builtin_expect(!t_, 0)) t_ = op->link = Lookup(target)->first(); \
    GO(t_);                                            \
  } while (0)
#define JUMP_TO(target)                                \
  do {                                                 \
    const uint16_t near_ip_ = (target);                \
    Op* t_ = op->link;                                 \
    if (!t_ || t_->ip != near_ip_) t_ = op->link = Lookup(near_ip_)->first(); \
    GO(t_);                                            \
  } while (0)
#define JUMP_FAR(target)                               \
  do {                                                 \
    const uint16_t far_ip_ = (target);                 \
    const uint64_t k_ = CodeKey(far_ip_);              \
    Op* t_ = op->link;                                 \
    if (!t_ || Block::Of(t_)->key != k_) t_ = op->link = Lookup(far_ip_)->first(); \
    GO(t_);                                            \
  } while (0)

  GO(first->first());

attend : {
  const uint16_t ip = next->ip;
  if (stop_requested_.exchange(false)) {
    std::atomic_ref<uint8_t>(s.attention).store(flush_pending_ ? 1 : 0);
    s.ip = ip;
    result.kind = RunResult::kStopped;
    return result;
  }
  if (flush_pending_) {
    FlushCode();
    next = Lookup(ip)->first();
  }
  if (yield_at_block_end_) {
    if (entry) {
      s.ip = ip;
      result.kind = RunResult::kYielded;
      return result;
    }
    std::atomic_ref<uint8_t>(s.attention).store(1);
  }
  entry = next;
  ++entry[-1].entries;
  op = entry;
  CHARGE();
  goto* op->handler;
}

h_continue_:
  JUMP(op->ip);
h_fetch_fault:
  FAULT(CpuFault::kGeneralProtection, 0);
h_invalid:
  FAULT(CpuFault::kInvalidOpcode, 0);
h_no_coprocessor:
  FAULT(CpuFault::kNoCoprocessor, 0);
h_esc:  // no coprocessor takes it: the processor goes on
  NEXT();

  // ALU operations on registers (n is an alu::Op; CMP stores nothing).
#define VT_ALU(n)                                                              \
  h_alu_r8_r8_##n : {                                                          \
    const uint8_t v = alu::Alu8<n>(LO, OF, R8(op->rm), R8(op->reg));           \
    if (n != alu::kCmp) SET_R8(op->rm, v);                                        \
    NEXT();                                                                    \
  }                                                                            \
  h_alu_r16_r16_##n : {                                                        \
    const uint16_t v = alu::Alu16<n>(LO, OF, R16(op->rm), R16(op->reg));       \
    if (n != alu::kCmp) R16(op->rm) = v;                                       \
    NEXT();                                                                    \
  }                                                                            \
  h_alu_r8_imm_##n : {                                                         \
    const uint8_t v = alu::Alu8<n>(LO, OF, R8(op->rm), uint8_t(op->imm));      \
    if (n != alu::kCmp) SET_R8(op->rm, v);                                        \
    NEXT();                                                                    \
  }                                                                            \
  h_alu_r16_imm_##n : {                                                        \
    const uint16_t v = alu::Alu16<n>(LO, OF, R16(op->rm), op->imm);            \
    if (n != alu::kCmp) R16(op->rm) = v;                                       \
    NEXT();                                                                    \
  }
  VT_ALU(0)
  VT_ALU(1)
  VT_ALU(2)
  VT_ALU(3)
  VT_ALU(4)
  VT_ALU(5)
  VT_ALU(6)
  VT_ALU(7)
#undef VT_ALU

h_test_r8_r8:
  alu::Alu8<alu::kAnd>(LO, OF, R8(op->rm), R8(op->reg));
  NEXT();
h_test_r16_r16:
  alu::Alu16<alu::kAnd>(LO, OF, R16(op->rm), R16(op->reg));
  NEXT();
h_test_r8_imm:
  alu::Alu8<alu::kAnd>(LO, OF, R8(op->rm), uint8_t(op->imm));
  NEXT();
h_test_r16_imm:
  alu::Alu16<alu::kAnd>(LO, OF, R16(op->rm), op->imm);
  NEXT();

  // Unary operations on a register (rm).
#define VT_INC8(v) alu::Inc8(LO, OF, v)
#define VT_INC16(v) alu::Inc16(LO, OF, v)
#define VT_DEC8(v) alu::Dec8(LO, OF, v)
#define VT_DEC16(v) alu::Dec16(LO, OF, v)
#define VT_NEG8(v) alu::Neg8(LO, OF, v)
#define VT_NEG16(v) alu::Neg16(LO, OF, v)
#define VT_NOT8(v) uint8_t(~(v))
#define VT_NOT16(v) uint16_t(~(v))
#define VT_UNARY(r8, r16, fn8, fn16) \
  h_##r8:                            \
  SET_R8(op->rm, fn8(R8(op->rm)));      \
  NEXT();                            \
  h_##r16:                           \
  R16(op->rm) = fn16(R16(op->rm));   \
  NEXT();
  VT_UNARY(inc_r8, inc_r16, VT_INC8, VT_INC16)
  VT_UNARY(dec_r8, dec_r16, VT_DEC8, VT_DEC16)
  VT_UNARY(neg_r8, neg_r16, VT_NEG8, VT_NEG16)
  VT_UNARY(not_r8, not_r16, VT_NOT8, VT_NOT16)
#undef VT_UNARY

  // Multiply and divide; `byte` and `word` declare the operand.
#define VT_MULDIV(mul8, mul16, imul8, imul16, div8, div16, idiv8, idiv16, byte, word) \
  mul8 : {                                                                         \
    byte(v);                                                                       \
    AX = uint16_t(AL * v);                                                         \
    const bool high = AH != 0;                                                     \
    LO = uint8_t((LO & ~alu::kCarry) | high);                                      \
    OF = high;                                                                     \
    NEXT();                                                                        \
  }                                                                                \
  mul16 : {                                                                        \
    word(v);                                                                       \
    const uint32_t product = uint32_t(AX) * v;                                     \
    AX = uint16_t(product);                                                        \
    DX = uint16_t(product >> 16);                                                  \
    const bool high = DX != 0;                                                     \
    LO = uint8_t((LO & ~alu::kCarry) | high);                                      \
    OF = high;                                                                     \
    NEXT();                                                                        \
  }                                                                                \
  imul8 : {                                                                        \
    byte(v);                                                                       \
    const int16_t product = int16_t(int8_t(AL) * int8_t(v));                       \
    AX = uint16_t(product);                                                        \
    const bool high = product != int8_t(product);                                  \
    LO = uint8_t((LO & ~alu::kCarry) | high);                                      \
    OF = high;                                                                     \
    NEXT();                                                                        \
  }                                                                                \
  imul16 : {                                                                       \
    word(v);                                                                       \
    const int32_t product = int32_t(int16_t(AX)) * int16_t(v);                     \
    AX = uint16_t(product);                                                        \
    DX = uint16_t(uint32_t(product) >> 16);                                        \
    const bool high = product != int16_t(product);                                 \
    LO = uint8_t((LO & ~alu::kCarry) | high);                                      \
    OF = high;                                                                     \
    NEXT();                                                                        \
  }                                                                                \
  div8 : {                                                                         \
    byte(v);                                                                       \
    if (v == 0 || AX / v > 0xFF) FAULT(CpuFault::kDivide, 0);                      \
    const uint16_t dividend = AX;                                                  \
    AX = uint16_t((dividend % v) << 8 | (dividend / v));                           \
    NEXT();                                                                        \
  }                                                                                \
  div16 : {                                                                        \
    word(v);                                                                       \
    const uint32_t dividend = uint32_t(DX) << 16 | AX;                             \
    if (v == 0 || dividend / v > 0xFFFF) FAULT(CpuFault::kDivide, 0);              \
    AX = uint16_t(dividend / v);                                                   \
    DX = uint16_t(dividend % v);                                                   \
    NEXT();                                                                        \
  }                                                                                \
  idiv8 : {                                                                        \
    byte(v);                                                                       \
    const int32_t divisor = int8_t(v);                                             \
    const int32_t dividend = int16_t(AX);                                          \
    if (divisor == 0) FAULT(CpuFault::kDivide, 0);                                 \
    const int32_t q = dividend / divisor;                                          \
    if (q > 127 || q < idiv_min8_) {                                               \
      late_division_fault_ = q < 256 && q > -256;                                  \
      FAULT(CpuFault::kDivide, 0);                                                 \
    }                                                                              \
    AX = uint16_t(uint8_t(dividend % divisor) << 8 | uint8_t(q));                  \
    NEXT();                                                                        \
  }                                                                                \
  idiv16 : {                                                                       \
    word(v);                                                                       \
    const int64_t divisor = int16_t(v);                                            \
    const int64_t dividend = int32_t(uint32_t(DX) << 16 | AX);                     \
    if (divisor == 0) FAULT(CpuFault::kDivide, 0);                                 \
    const int64_t q = dividend / divisor;                                          \
    if (q > 32767 || q < idiv_min16_) {                                            \
      late_division_fault_ = q < 65536 && q > -65536;                              \
      FAULT(CpuFault::kDivide, 0);                                                 \
    }                                                                              \
    AX = uint16_t(q);                                                              \
    DX = uint16_t(dividend % divisor);                                             \
    NEXT();                                                                        \
  }
#define VT_IMUL3(value)                                             \
  const int32_t product = int32_t(int16_t(value)) * int16_t(op->imm); \
  R16(op->reg) = uint16_t(product);                                 \
  const bool high = product != int16_t(product);                    \
  LO = uint8_t((LO & ~alu::kCarry) | high);                         \
  OF = high;                                                        \
  NEXT();
#define VT_BYTE_REGISTER(var) const uint8_t var = R8(op->rm)
#define VT_WORD_REGISTER(var) const uint16_t var = R16(op->rm)
  VT_MULDIV(h_mul_r8, h_mul_r16, h_imul_r8, h_imul_r16, h_div_r8, h_div_r16, h_idiv_r8, h_idiv_r16,
            VT_BYTE_REGISTER, VT_WORD_REGISTER)
h_imul3_r16 : {
  VT_IMUL3(R16(op->rm));
}
#undef VT_BYTE_REGISTER
#undef VT_WORD_REGISTER

  // Shifts and rotates (op->sub the operation) by op->imm or CL.
h_shift_r8:
  SET_R8(op->rm, alu::Shift8(op->sub, LO, OF, R8(op->rm), uint8_t(op->imm)));
  NEXT();
h_shift_r16:
  R16(op->rm) = alu::Shift16(op->sub, LO, OF, R16(op->rm), uint8_t(op->imm));
  NEXT();
h_shift_r8_cl:  // op->imm: the bits of CL that count
  SET_R8(op->rm, alu::ShiftAll8(op->sub, LO, OF, R8(op->rm), R8(OffsetOf(kCL)) & uint8_t(op->imm)));
  NEXT();
h_shift_r16_cl:
  R16(op->rm) = alu::ShiftAll16(op->sub, LO, OF, R16(op->rm), R8(OffsetOf(kCL)) & uint8_t(op->imm));
  NEXT();

  // Moves.
h_mov_r8_r8:
  SET_R8(op->rm, R8(op->reg));
  NEXT();
h_mov_r16_r16:
  R16(op->rm) = R16(op->reg);
  NEXT();
h_mov_r8_imm:
  SET_R8(op->rm, uint8_t(op->imm));
  NEXT();
h_mov_r16_imm:
  R16(op->rm) = op->imm;
  NEXT();
h_mov_r16_seg:
  R16(op->rm) = s.seg[op->sub].selector;
  NEXT();
h_mov_seg_r16:
  LOAD_SEGMENT(op->sub, R16(op->rm));
  NEXT();
h_lea:
  R16(op->reg) = uint16_t(OFFSET());
  NEXT();
h_load_far_pointer : {
  const uint32_t off = OFFSET();
  const SegmentCache& seg = s.seg[op->seg];
  const uint32_t off2 = SECOND_WORD(off);
  if (!seg.read16.Allows(off) || !seg.read16.Allows(off2)) SEGMENT_FAULT(op->seg);
  const uint16_t offset = Get16(mem + seg.base + off);
  LOAD_SEGMENT(op->sub, Get16(mem + seg.base + off2));
  R16(op->reg) = offset;
  NEXT();
}
h_xchg_r8_r8 : {
  const uint8_t t = R8(op->rm);
  SET_R8(op->rm, R8(op->reg));
  SET_R8(op->reg, t);
  NEXT();
}
h_xchg_r16_r16 : {
  const uint16_t t = R16(op->rm);
  R16(op->rm) = R16(op->reg);
  R16(op->reg) = t;
  NEXT();
}
h_nop:
  NEXT();
h_cbw:
  AX = uint16_t(int16_t(int8_t(AL)));
  NEXT();
h_cwd:
  DX = (AX & 0x8000) ? 0xFFFF : 0;
  NEXT();
h_lahf:
  SET_R8(OffsetOf(kAH), LO);
  NEXT();
h_sahf:
  LO = uint8_t((AH & flag::kArithmeticLow) | 0x02);
  NEXT();
h_pushf:
  PUSH(s.flags());
  NEXT();
h_popf : {
  POP(value);
  SetFlagsFromGuest(value);
  NEXT();
}
h_xlat : {
  const uint32_t off = uint16_t(BX + AL);
  const SegmentCache& seg = s.seg[op->seg];
  if (!seg.read8.Allows(off)) SEGMENT_FAULT(op->seg);
  SET_R8(OffsetOf(kAL), mem[seg.base + off]);
  NEXT();
}

  // Stack.
h_push_r16:
  PUSH(R16(op->reg));
  NEXT();
h_push_sp_decremented:
  PUSH(uint16_t(SP - 2));
  NEXT();
h_pop_r16 : {
  POP(value);
  R16(op->reg) = value;
  NEXT();
}
h_push_seg:
  PUSH(s.seg[op->sub].selector);
  NEXT();
h_pop_seg : {
  PEEK(value, 0);
  LOAD_SEGMENT(op->sub, value);
  SP = uint16_t(SP + 2);
  NEXT();
}
h_push_imm:
  PUSH(op->imm);
  NEXT();
  // PUSHA and POPA: every word checked first; SP wraps in real mode as on the chip.
h_pusha : {
  const uint16_t sp = SP;
  const SegmentCache& ss = s.seg[kSS];
  if (s.protected_mode && sp < 16) STACK_FAULT();
  for (int i = 1; i <= 8; ++i)
    if (!ss.write16.Allows(uint16_t(sp - 2 * i))) STACK_FAULT();
  const uint16_t values[8] = {AX, CX, DX, BX, sp, BP, SI, DI};
  for (int i = 0; i < 8; ++i) {
    uint8_t* const p = mem + ss.base + uint16_t(sp - 2 * (i + 1));
    Put16(p, values[i]);
    WROTE(p, 2);
  }
  SP = uint16_t(sp - 16);
  NEXT();
}
h_popa : {
  const uint16_t sp = SP;
  const SegmentCache& ss = s.seg[kSS];
  if (s.protected_mode && uint32_t(sp) + 16 > 0x10000) STACK_FAULT();
  for (int i = 0; i < 8; ++i)
    if (!ss.read16.Allows(uint16_t(sp + 2 * i))) STACK_FAULT();
  static constexpr Reg16 kOrder[8] = {kDI, kSI, kBP, kSP, kBX, kDX, kCX, kAX};
  for (int i = 0; i < 8; ++i)
    if (kOrder[i] != kSP) s.regs[kOrder[i]] = Get16(mem + ss.base + uint16_t(sp + 2 * i));
  SP = uint16_t(sp + 16);
  NEXT();
}
h_enter : {
  const uint8_t level = op->imm2 & 31;
  PUSH(BP);
  const uint16_t frame = SP;
  if (level > 0) {
    for (uint8_t i = 1; i < level; ++i) {
      BP = uint16_t(BP - 2);
      const SegmentCache& ss = s.seg[kSS];
      if (!ss.read16.Allows(BP)) STACK_FAULT();
      PUSH(Get16(mem + ss.base + BP));
    }
    PUSH(frame);
  }
  BP = frame;
  SP = uint16_t(SP - op->imm);
  NEXT();
}
h_leave : {
  const uint16_t saved_sp = SP;
  SP = BP;
  const SegmentCache& ss = s.seg[kSS];
  if (!ss.read16.Allows(SP)) {
    SP = saved_sp;
    STACK_FAULT();
  }
  BP = Get16(mem + ss.base + SP);
  SP = uint16_t(SP + 2);
  NEXT();
}
h_bound : {
  const uint32_t off = OFFSET();
  const SegmentCache& seg = s.seg[op->seg];
  const uint32_t off2 = SECOND_WORD(off);
  if (!seg.read16.Allows(off) || !seg.read16.Allows(off2)) SEGMENT_FAULT(op->seg);
  const int16_t lower = int16_t(Get16(mem + seg.base + off));
  const int16_t upper = int16_t(Get16(mem + seg.base + off2));
  const int16_t value = int16_t(R16(op->reg));
  if (value < lower || value > upper) FAULT(CpuFault::kBound, 0);
  NEXT();
}

  // Conditional jumps by condition code.
// The block ends with the jump: not taken, it goes on at the continue op's link.
#define FALL_THROUGH() \
  do {                 \
    ++op;              \
    JUMP(op->ip);      \
  } while (0)
#define VT_JCC(n, condition) \
  h_jcc_##n:                 \
  if (condition) JUMP(op->imm); \
  FALL_THROUGH();
#define VT_SIGN_NE_OVERFLOW (((LO >> 7) & 1) != OF)
  VT_JCC(0, OF)
  VT_JCC(1, !OF)
  VT_JCC(2, LO & 0x01)
  VT_JCC(3, !(LO & 0x01))
  VT_JCC(4, LO & 0x40)
  VT_JCC(5, !(LO & 0x40))
  VT_JCC(6, LO & 0x41)
  VT_JCC(7, !(LO & 0x41))
  VT_JCC(8, LO & 0x80)
  VT_JCC(9, !(LO & 0x80))
  VT_JCC(10, LO & 0x04)
  VT_JCC(11, !(LO & 0x04))
  VT_JCC(12, VT_SIGN_NE_OVERFLOW)
  VT_JCC(13, !VT_SIGN_NE_OVERFLOW)
  VT_JCC(14, (LO & 0x40) || VT_SIGN_NE_OVERFLOW)
  VT_JCC(15, !(LO & 0x40) && !VT_SIGN_NE_OVERFLOW)
#undef VT_JCC
h_jcxz:
  if (CX == 0) JUMP(op->imm);
  FALL_THROUGH();
h_loop:
  if (--CX != 0) JUMP(op->imm);
  FALL_THROUGH();
h_loopz:
  if (--CX != 0 && (LO & 0x40)) JUMP(op->imm);
  FALL_THROUGH();
h_loopnz:
  if (--CX != 0 && !(LO & 0x40)) JUMP(op->imm);
  FALL_THROUGH();
h_jmp_near:
  JUMP(op->imm);
h_jmp_r16:
  JUMP_TO(R16(op->rm));
h_jmp_m16 : {
  READ_WORD(target);
  JUMP_TO(target);
}
h_jmp_far:
  LOAD_CODE(op->imm2, Transfer::kJump);
  JUMP_FAR(op->imm);
h_jmp_far_m : {
  const uint32_t off = OFFSET();
  const SegmentCache& seg = s.seg[op->seg];
  const uint32_t off2 = SECOND_WORD(off);
  if (!seg.read16.Allows(off) || !seg.read16.Allows(off2)) SEGMENT_FAULT(op->seg);
  const uint16_t target = Get16(mem + seg.base + off);
  LOAD_CODE(Get16(mem + seg.base + off2), Transfer::kJump);
  JUMP_FAR(target);
}
  // Near calls note where they return to, so that the return finds its block without
  // a lookup: the return address and the link of the call's continue op.
#define NOTE_RETURN()                                                     \
  do {                                                                    \
    ReturnGuess& g_ = returns_[++return_top_ & (kReturnGuesses - 1)];     \
    g_.ip = op->next_ip();                                                \
    g_.code = CodeKey(0);                                                 \
    g_.link = &op[1].link;                                                \
  } while (0)
h_call_near:
  PUSH(op->next_ip());
  NOTE_RETURN();
  JUMP(op->imm);
h_call_r16 : {
  const uint16_t target = R16(op->rm);
  PUSH(op->next_ip());
  NOTE_RETURN();
  JUMP_TO(target);
}
h_call_m16 : {
  READ_WORD(target);
  PUSH(op->next_ip());
  NOTE_RETURN();
  JUMP_TO(target);
}
  // A far call: both words of the return address fit on the stack before CS changes.
#define VT_CALL_FAR(target_cs, target_ip)                                               \
  do {                                                                                  \
    const uint16_t cs_ = (target_cs), ip_ = (target_ip);                                \
    const uint16_t old_cs = s.seg[kCS].selector;                                        \
    const uint16_t sp = SP;                                                             \
    const SegmentCache& ss = s.seg[kSS];                                                \
    if (!ss.write16.Allows(uint16_t(sp - 2)) || !ss.write16.Allows(uint16_t(sp - 4)))   \
      STACK_FAULT();                                                       \
    LOAD_CODE(cs_, Transfer::kCall);                                                    \
    uint8_t* const hi = mem + ss.base + uint16_t(sp - 2);                               \
    uint8_t* const lo = mem + ss.base + uint16_t(sp - 4);                               \
    Put16(hi, old_cs);                                                                  \
    Put16(lo, op->next_ip());                                                           \
    WROTE(hi, 2);                                                                       \
    WROTE(lo, 2);                                                                       \
    SP = uint16_t(sp - 4);                                                              \
    JUMP_FAR(ip_);                                                                      \
  } while (0)
h_call_far:
  VT_CALL_FAR(op->imm2, op->imm);
h_call_far_m : {
  const uint32_t off = OFFSET();
  const SegmentCache& seg = s.seg[op->seg];
  const uint32_t off2 = SECOND_WORD(off);
  if (!seg.read16.Allows(off) || !seg.read16.Allows(off2)) SEGMENT_FAULT(op->seg);
  VT_CALL_FAR(Get16(mem + seg.base + off2), Get16(mem + seg.base + off));
}
#undef VT_CALL_FAR
h_ret_near : {
  POP(target);
  SP = uint16_t(SP + op->imm);
  const ReturnGuess& g = returns_[return_top_-- & (kReturnGuesses - 1)];
  if (__builtin_expect(g.ip == target && g.code == CodeKey(0) && g.link != nullptr, 1)) {
    Op* t = *g.link;
    if (!t) t = *g.link = Lookup(target)->first();
    GO(t);
  }
  JUMP_TO(target);
}
h_ret_far : {
  PEEK(target, 0);
  PEEK(target_cs, 2);
  if (target_cs == kHostReturnSegment && target == kHostReturnOffset && target_ss.base + target_sp == host_return_at_) {
    SP = uint16_t(SP + 4 + op->imm);
    s.ip = target;
    result.kind = RunResult::kReturned;
    return result;
  }
  LOAD_CODE(target_cs, Transfer::kReturn);
  SP = uint16_t(SP + 4 + op->imm);
  JUMP_FAR(target);
}
h_iret : {
  PEEK(target, 0);
  PEEK(target_cs, 2);
  PEEK(flags, 4);
  LOAD_CODE(target_cs, Transfer::kReturn);
  SP = uint16_t(SP + 6);
  SetFlagsFromGuest(flags);
  JUMP_FAR(target);
}
  // INT n: through the vector table into guest code, else the host's handler.
#define VT_INTERRUPT(vector)                                                  \
  do {                                                                        \
    const uint8_t n_ = (vector);                                              \
    s.ip = op->ip;                                                            \
    if (!s.protected_mode && machine_.VectorIsGuestCode(n_)) {                \
      FAULT_IF_FAILED(EnterGuestInterrupt(n_, op->next_ip()));                \
      GO(Lookup(s.ip)->first());                                              \
    }                                                                         \
    FAULT_IF_FAILED(CallInterrupt(n_));                                       \
  } while (0)
h_int_n:
  VT_INTERRUPT(uint8_t(op->imm));
  NEXT();
h_into:
  if (OF) VT_INTERRUPT(4);
  NEXT();
#undef VT_INTERRUPT
h_hlt:
  s.ip = op->next_ip();
  result.kind = RunResult::kHalted;
  return result;

  // String instructions: source seg:SI (op->seg), destination ES:DI.
#define VT_SOURCE(ptr, size)                                                        \
  const SegmentCache& ptr##_seg = s.seg[op->seg];                                   \
  if (!((size) == 1 ? ptr##_seg.read8 : ptr##_seg.read16).Allows(SI)) SEGMENT_FAULT(op->seg); \
  uint8_t* const ptr = mem + ptr##_seg.base + SI
#define VT_DESTINATION(ptr, size, writes)                                           \
  const SegmentCache& ptr##_seg = s.seg[kES];                                       \
  if (!((writes) ? ((size) == 1 ? ptr##_seg.write8 : ptr##_seg.write16)             \
                 : ((size) == 1 ? ptr##_seg.read8 : ptr##_seg.read16))              \
           .Allows(DI))                                                             \
    SEGMENT_FAULT(kES);                                                             \
  uint8_t* const ptr = mem + ptr##_seg.base + DI
#define VT_STEP(reg, size) reg = uint16_t(reg + s.direction() * (size))
#define VT_STRING_OPS(size, bits, get, put)                                          \
  h_movs##bits : {                                                                   \
    VT_SOURCE(from, size);                                                           \
    VT_DESTINATION(to, size, true);                                                  \
    std::memmove(to, from, size);                                                    \
    WROTE(to, size);                                                                 \
    VT_STEP(SI, size);                                                               \
    VT_STEP(DI, size);                                                               \
    NEXT();                                                                          \
  }                                                                                  \
  h_cmps##bits : {                                                                   \
    VT_SOURCE(from, size);                                                           \
    VT_DESTINATION(to, size, false);                                                 \
    alu::Alu##bits<alu::kCmp>(LO, OF, get(from), get(to));                           \
    VT_STEP(SI, size);                                                               \
    VT_STEP(DI, size);                                                               \
    NEXT();                                                                          \
  }                                                                                  \
  h_stos##bits : {                                                                   \
    VT_DESTINATION(to, size, true);                                                  \
    put(to, size == 1 ? AL : AX);                                                    \
    WROTE(to, size);                                                                 \
    VT_STEP(DI, size);                                                               \
    NEXT();                                                                          \
  }                                                                                  \
  h_lods##bits : {                                                                   \
    VT_SOURCE(from, size);                                                           \
    if (size == 1) SET_R8(OffsetOf(kAL), uint8_t(get(from)));                                          \
    else AX = get(from);                                                             \
    VT_STEP(SI, size);                                                               \
    NEXT();                                                                          \
  }                                                                                  \
  h_scas##bits : {                                                                   \
    VT_DESTINATION(to, size, false);                                                 \
    alu::Alu##bits<alu::kCmp>(LO, OF, size == 1 ? AL : AX, get(to));                 \
    VT_STEP(DI, size);                                                               \
    NEXT();                                                                          \
  }                                                                                  \
  h_ins##bits : {                                                                    \
    VT_DESTINATION(to, size, true);                                                  \
    s.ip = op->ip;                                                                   \
    put(to, size == 1 ? io_.In(DX) : io_.InWord(DX));                                \
    WROTE(to, size);                                                                 \
    VT_STEP(DI, size);                                                               \
    NEXT();                                                                          \
  }                                                                                  \
  h_outs##bits : {                                                                   \
    VT_SOURCE(from, size);                                                           \
    s.ip = op->ip;                                                                   \
    if (size == 1) io_.Out(DX, uint8_t(get(from)));                                  \
    else io_.OutWord(DX, get(from));                                                 \
    if (memory_.a20() != a20_) RefreshRealModeSegments();                           \
    VT_STEP(SI, size);                                                               \
    NEXT();                                                                          \
  }
#define VT_GET8(p) (*(p))
#define VT_PUT8(p, v) (*(p) = uint8_t(v))
  VT_STRING_OPS(1, 8, VT_GET8, VT_PUT8)
  VT_STRING_OPS(2, 16, Get16, Put16)

  // Repeated string instructions: one element per round, CX counting down; a bulk
  // copy or fill where the whole range lies inside both segments going up.
#define VT_REPEAT(body)                \
  while (CX != 0) {                    \
    body;                              \
    CX = uint16_t(CX - 1);             \
  }                                    \
  NEXT();
#define VT_REPEAT_UNTIL(body, size, bits, get)                                    \
  while (CX != 0) {                                                               \
    body;                                                                         \
    CX = uint16_t(CX - 1);                                                        \
    const bool zero = LO & 0x40;                                                  \
    if (op->sub == kRepeatWhileEqual ? !zero : zero) {                            \
      /* charged for all of CX: the elements left are not done */                \
      if (counting) cycles_ -= PerElement(Block::Of(entry)->timing[size_t(op - entry)], s) * uint64_t(CX); \
      break;                                                                      \
    }                                                                             \
  }                                                                               \
  NEXT();
#define VT_BULK_RANGE(lo_off, count_bytes, window) \
  ((window).Allows(lo_off) && (window).Allows(uint32_t(lo_off) + (count_bytes) - size_))
  // size_: element size; bulk paths need DF clear and no wrap of SI/DI.
h_rep_movs8 : {
  constexpr uint32_t size_ = 1;
  if (s.direction() > 0 && CX != 0) {
    const uint32_t bytes = CX * size_;
    const SegmentCache& from_seg = s.seg[op->seg];
    const SegmentCache& to_seg = s.seg[kES];
    if (SI + bytes <= 0x10000 && DI + bytes <= 0x10000 && VT_BULK_RANGE(SI, bytes, from_seg.read8) &&
        VT_BULK_RANGE(DI, bytes, to_seg.write8)) {
      const uint8_t* from = mem + from_seg.base + SI;
      uint8_t* to = mem + to_seg.base + DI;
      if (to <= from || to >= from + bytes) std::memmove(to, from, bytes);
      else for (uint32_t i = 0; i < bytes; ++i) to[i] = from[i];
      NoteWriteRange(to_seg.base + DI, bytes, op, entry);
      SI = uint16_t(SI + bytes);
      DI = uint16_t(DI + bytes);
      CX = 0;
      NEXT();
    }
  }
  VT_REPEAT({
    VT_SOURCE(from, 1);
    VT_DESTINATION(to, 1, true);
    *to = *from;
    WROTE(to, 1);
    VT_STEP(SI, 1);
    VT_STEP(DI, 1);
  })
}
h_rep_movs16 : {
  constexpr uint32_t size_ = 2;
  if (s.direction() > 0 && CX != 0) {
    const uint32_t bytes = CX * size_;
    const SegmentCache& from_seg = s.seg[op->seg];
    const SegmentCache& to_seg = s.seg[kES];
    if (SI + bytes <= 0x10000 && DI + bytes <= 0x10000 && VT_BULK_RANGE(SI, bytes, from_seg.read16) &&
        VT_BULK_RANGE(DI, bytes, to_seg.write16)) {
      const uint8_t* from = mem + from_seg.base + SI;
      uint8_t* to = mem + to_seg.base + DI;
      if (to <= from || to >= from + bytes) std::memmove(to, from, bytes);
      else for (uint32_t i = 0; i < bytes; i += 2) std::memmove(to + i, from + i, 2);  // a word may overlap its source
      NoteWriteRange(to_seg.base + DI, bytes, op, entry);
      SI = uint16_t(SI + bytes);
      DI = uint16_t(DI + bytes);
      CX = 0;
      NEXT();
    }
  }
  VT_REPEAT({
    VT_SOURCE(from, 2);
    VT_DESTINATION(to, 2, true);
    std::memmove(to, from, 2);
    WROTE(to, 2);
    VT_STEP(SI, 2);
    VT_STEP(DI, 2);
  })
}
h_rep_stos8 : {
  constexpr uint32_t size_ = 1;
  if (s.direction() > 0 && CX != 0) {
    const uint32_t bytes = CX * size_;
    const SegmentCache& to_seg = s.seg[kES];
    if (DI + bytes <= 0x10000 && VT_BULK_RANGE(DI, bytes, to_seg.write8)) {
      std::memset(mem + to_seg.base + DI, AL, bytes);
      NoteWriteRange(to_seg.base + DI, bytes, op, entry);
      DI = uint16_t(DI + bytes);
      CX = 0;
      NEXT();
    }
  }
  VT_REPEAT({
    VT_DESTINATION(to, 1, true);
    *to = AL;
    WROTE(to, 1);
    VT_STEP(DI, 1);
  })
}
h_rep_stos16 : {
  constexpr uint32_t size_ = 2;
  if (s.direction() > 0 && CX != 0) {
    const uint32_t bytes = CX * size_;
    const SegmentCache& to_seg = s.seg[kES];
    if (DI + bytes <= 0x10000 && VT_BULK_RANGE(DI, bytes, to_seg.write16)) {
      uint8_t* to = mem + to_seg.base + DI;
      const uint16_t value = AX;
      for (uint32_t i = 0; i < bytes; i += 2) Put16(to + i, value);
      NoteWriteRange(to_seg.base + DI, bytes, op, entry);
      DI = uint16_t(DI + bytes);
      CX = 0;
      NEXT();
    }
  }
  VT_REPEAT({
    VT_DESTINATION(to, 2, true);
    Put16(to, AX);
    WROTE(to, 2);
    VT_STEP(DI, 2);
  })
}
h_rep_lods8:
  VT_REPEAT({
    VT_SOURCE(from, 1);
    SET_R8(OffsetOf(kAL), *from);
    VT_STEP(SI, 1);
  })
h_rep_lods16:
  VT_REPEAT({
    VT_SOURCE(from, 2);
    AX = Get16(from);
    VT_STEP(SI, 2);
  })
h_rep_cmps8:
  VT_REPEAT_UNTIL(
      {
        VT_SOURCE(from, 1);
        VT_DESTINATION(to, 1, false);
        alu::Alu8<alu::kCmp>(LO, OF, *from, *to);
        VT_STEP(SI, 1);
        VT_STEP(DI, 1);
      },
      1, 8, VT_GET8)
h_rep_cmps16:
  VT_REPEAT_UNTIL(
      {
        VT_SOURCE(from, 2);
        VT_DESTINATION(to, 2, false);
        alu::Alu16<alu::kCmp>(LO, OF, Get16(from), Get16(to));
        VT_STEP(SI, 2);
        VT_STEP(DI, 2);
      },
      2, 16, Get16)
h_rep_scas8:
  VT_REPEAT_UNTIL(
      {
        VT_DESTINATION(to, 1, false);
        alu::Alu8<alu::kCmp>(LO, OF, AL, *to);
        VT_STEP(DI, 1);
      },
      1, 8, VT_GET8)
h_rep_scas16:
  VT_REPEAT_UNTIL(
      {
        VT_DESTINATION(to, 2, false);
        alu::Alu16<alu::kCmp>(LO, OF, AX, Get16(to));
        VT_STEP(DI, 2);
      },
      2, 16, Get16)
h_rep_ins8:
  s.ip = op->ip;
  VT_REPEAT({
    VT_DESTINATION(to, 1, true);
    *to = io_.In(DX);
    WROTE(to, 1);
    VT_STEP(DI, 1);
  })
h_rep_ins16:
  s.ip = op->ip;
  VT_REPEAT({
    VT_DESTINATION(to, 2, true);
    Put16(to, io_.InWord(DX));
    WROTE(to, 2);
    VT_STEP(DI, 2);
  })
h_rep_outs8:
  s.ip = op->ip;
  VT_REPEAT({
    VT_SOURCE(from, 1);
    io_.Out(DX, *from);
    VT_STEP(SI, 1);
  })
h_rep_outs16:
  s.ip = op->ip;
  VT_REPEAT({
    VT_SOURCE(from, 2);
    io_.OutWord(DX, Get16(from));
    VT_STEP(SI, 2);
  })

  // Ports. A write may switch the A20 line, which real-mode segments depend on.
#define VT_AFTER_OUT \
  if (memory_.a20() != a20_) RefreshRealModeSegments()
  // On the period clock the device sees the time of the access: the clocks so far first.
#define VT_BEFORE_PORT \
  if constexpr (counting) ChargePeriodCycles()
h_in8_imm:
  s.ip = op->ip;
  VT_BEFORE_PORT;
  SET_R8(OffsetOf(kAL), io_.In(op->imm));
  NEXT();
h_in16_imm:
  s.ip = op->ip;
  VT_BEFORE_PORT;
  AX = io_.InWord(op->imm);
  NEXT();
h_in8_dx:
  s.ip = op->ip;
  VT_BEFORE_PORT;
  SET_R8(OffsetOf(kAL), io_.In(DX));
  NEXT();
h_in16_dx:
  s.ip = op->ip;
  VT_BEFORE_PORT;
  AX = io_.InWord(DX);
  NEXT();
h_out8_imm:
  s.ip = op->ip;
  VT_BEFORE_PORT;
  io_.Out(op->imm, AL);
  VT_AFTER_OUT;
  NEXT();
h_out16_imm:
  s.ip = op->ip;
  VT_BEFORE_PORT;
  io_.OutWord(op->imm, AX);
  VT_AFTER_OUT;
  NEXT();
h_out8_dx:
  s.ip = op->ip;
  VT_BEFORE_PORT;
  io_.Out(DX, AL);
  VT_AFTER_OUT;
  NEXT();
h_out16_dx:
  s.ip = op->ip;
  VT_BEFORE_PORT;
  io_.OutWord(DX, AX);
  VT_AFTER_OUT;
  NEXT();

  // Flags.
h_clc:
  LO &= uint8_t(~alu::kCarry);
  NEXT();
h_stc:
  LO |= alu::kCarry;
  NEXT();
h_cmc:
  LO ^= alu::kCarry;
  NEXT();
h_cli:
  SetInterruptFlag(false);
  NEXT();
h_sti:
  SetInterruptFlag(true);
  NEXT();
h_cld:
  s.flags_sys &= uint16_t(~flag::kDirection);
  NEXT();
h_std:
  s.flags_sys |= flag::kDirection;
  NEXT();

  // Decimal adjustment.
h_daa : {
  uint8_t al = AL;
  decimal::Daa(LO, al, model_.decimal_adjust_8086());
  SET_R8(OffsetOf(kAL), al);
  NEXT();
}
h_das : {
  uint8_t al = AL;
  decimal::Das(LO, al, model_.decimal_adjust_8086());
  SET_R8(OffsetOf(kAL), al);
  NEXT();
}
h_aaa:
  decimal::AsciiAdjust(LO, AX, true, model_.ascii_adjust_word());
  NEXT();
h_aas:
  decimal::AsciiAdjust(LO, AX, false, model_.ascii_adjust_word());
  NEXT();
h_aam:
  if (!decimal::Aam(LO, AX, model_.decimal_base_fixed() ? 10 : uint8_t(op->imm))) {
    LO = decimal::FlagsOfAamByZero(LO, AL, model_.is_8086());
    FAULT(CpuFault::kDivide, 0);
  }
  NEXT();
h_aad:
  decimal::Aad(LO, AX, model_.decimal_base_fixed() ? 10 : uint8_t(op->imm));
  NEXT();
h_salc:
  SET_R8(OffsetOf(kAL), (LO & alu::kCarry) ? 0xFF : 0);
  NEXT();

  // Instructions with a memory operand: at the effective address, and at the
  // displacement alone.
#define VT_SUFFIX
#define VT_ADDRESS() OFFSET()
#include "platform/cpu/interpreter/memory_handlers.inc"
#undef VT_SUFFIX
#undef VT_ADDRESS
#define VT_SUFFIX _d
#define VT_ADDRESS() uint32_t(op->disp)
#include "platform/cpu/interpreter/memory_handlers.inc"
#undef VT_SUFFIX
#undef VT_ADDRESS

raise_fault:
  // The faulting instruction and those after it in its block did not run.
  // (A write into the block may have cut off, and discounted, its end already.)
  for (const Op* o = op; o < (cut_ ? cut_ : entry + Block::Of(entry)->instructions); ++o)
    --retired_[size_t(o->kind)];
  s.ip = op->ip;
  const bool late_division = std::exchange(late_division_fault_, false);
  // An operand's overrun: the 80286 has stepped the instruction's registers first.
  if (fault_vector == CpuFault::kGeneralProtection && !s.protected_mode && model_.steps_before_operand_fault())
    CommitStepBeforeFault(*op);
  // Real mode: an exception whose vector leads into guest code is taken there.
  if (!s.protected_mode && DeliversInRealMode(fault_vector) && machine_.VectorIsGuestCode(fault_vector)) {
    const bool next_ip = fault_vector == CpuFault::kDivide && model_.divide_error_at_next_instruction();
    if (counting) cycles_ += FaultCycles(Block::Of(entry)->timing[size_t(op - entry)], fault_vector, late_division, model_);
    if (EnterGuestInterrupt(fault_vector, next_ip ? op->next_ip() : op->ip).ok) {
      GO(Lookup(s.ip)->first());
    }
  }
  result.kind = RunResult::kFault;
  result.fault = CpuFault{fault_vector, fault_code, s.seg[kCS].selector, op->ip};
  return result;
}

template RunResult Cpu::Interpret<false>(Block* first);
template RunResult Cpu::Interpret<true>(Block* first);

}  // namespace vt::cpu
