#pragma once
#include <cstdint>

#include "platform/cpu/instruction_kind.h"

namespace vt::cpu {

struct Block;

// The interpreter's handlers, one per instruction form. Forms of the eight ALU
// operations come in runs of eight, in the order of alu::Op; conditional jumps in runs of sixteen by condition code.
#define VT_CPU_ALU8(X, form, sfx)                                                           \
  X(form##_0##sfx) X(form##_1##sfx) X(form##_2##sfx) X(form##_3##sfx) X(form##_4##sfx)       \
  X(form##_5##sfx) X(form##_6##sfx) X(form##_7##sfx)
// Forms with a memory operand, each also as a form whose address is the displacement
// alone (suffix _d).
#define VT_CPU_MEMORY_FORMS(X, sfx)                                                          \
  VT_CPU_ALU8(X, alu_m8_r8, sfx) VT_CPU_ALU8(X, alu_m16_r16, sfx)                             \
  VT_CPU_ALU8(X, alu_r8_m8, sfx) VT_CPU_ALU8(X, alu_r16_m16, sfx)                             \
  VT_CPU_ALU8(X, alu_m8_imm, sfx) VT_CPU_ALU8(X, alu_m16_imm, sfx)                            \
  X(test_m8_r8##sfx) X(test_m16_r16##sfx) X(test_m8_imm##sfx) X(test_m16_imm##sfx)            \
  X(inc_m8##sfx) X(inc_m16##sfx) X(dec_m8##sfx) X(dec_m16##sfx)                               \
  X(not_m8##sfx) X(not_m16##sfx) X(neg_m8##sfx) X(neg_m16##sfx)                               \
  X(mul_m8##sfx) X(mul_m16##sfx) X(imul_m8##sfx) X(imul_m16##sfx)                             \
  X(div_m8##sfx) X(div_m16##sfx) X(idiv_m8##sfx) X(idiv_m16##sfx) X(imul3_m16##sfx)           \
  X(shift_m8##sfx) X(shift_m16##sfx) X(shift_m8_cl##sfx) X(shift_m16_cl##sfx)                 \
  X(mov_m8_r8##sfx) X(mov_m16_r16##sfx) X(mov_r8_m8##sfx) X(mov_r16_m16##sfx)                 \
  X(mov_m8_imm##sfx) X(mov_m16_imm##sfx) X(mov_m16_seg##sfx) X(mov_seg_m16##sfx)              \
  X(xchg_m8_r8##sfx) X(xchg_m16_r16##sfx) X(push_m16##sfx) X(pop_m16##sfx)
#define VT_CPU_JCC(X)                                                                          \
  X(jcc_0) X(jcc_1) X(jcc_2) X(jcc_3) X(jcc_4) X(jcc_5) X(jcc_6) X(jcc_7) X(jcc_8) X(jcc_9)      \
  X(jcc_10) X(jcc_11) X(jcc_12) X(jcc_13) X(jcc_14) X(jcc_15)
#define VT_CPU_HANDLERS(X)                                                                     \
  X(continue_) X(fetch_fault) X(invalid) X(no_coprocessor) X(esc)                                     \
  VT_CPU_MEMORY_FORMS(X, ) VT_CPU_MEMORY_FORMS(X, _d)                                          \
  VT_CPU_ALU8(X, alu_r8_r8, ) VT_CPU_ALU8(X, alu_r16_r16, )                                    \
  VT_CPU_ALU8(X, alu_r8_imm, ) VT_CPU_ALU8(X, alu_r16_imm, )                                   \
  X(test_r8_r8) X(test_r16_r16) X(test_r8_imm) X(test_r16_imm)                                 \
  X(inc_r8) X(inc_r16) X(dec_r8) X(dec_r16) X(not_r8) X(not_r16) X(neg_r8) X(neg_r16)          \
  X(mul_r8) X(mul_r16) X(imul_r8) X(imul_r16) X(div_r8) X(div_r16) X(idiv_r8) X(idiv_r16)      \
  X(imul3_r16) X(shift_r8) X(shift_r16) X(shift_r8_cl) X(shift_r16_cl)                         \
  X(mov_r8_r8) X(mov_r16_r16) X(mov_r8_imm) X(mov_r16_imm) X(mov_r16_seg) X(mov_seg_r16)       \
  X(lea) X(load_far_pointer) X(xchg_r8_r8) X(xchg_r16_r16)                                     \
  X(nop) X(cbw) X(cwd) X(lahf) X(sahf) X(pushf) X(popf) X(xlat)                                \
  X(push_r16) X(push_sp_decremented) X(pop_r16) X(push_seg) X(pop_seg) X(push_imm)                                    \
  X(pusha) X(popa) X(enter) X(leave) X(bound)                                                  \
  VT_CPU_JCC(X) X(jcxz) X(loop) X(loopz) X(loopnz) X(jmp_near) X(jmp_far) X(jmp_r16) X(jmp_m16) \
  X(jmp_far_m) X(call_near) X(call_r16) X(call_m16) X(call_far) X(call_far_m)                  \
  X(ret_near) X(ret_far) X(iret) X(int_n) X(into) X(hlt)                                       \
  X(movs8) X(movs16) X(cmps8) X(cmps16) X(stos8) X(stos16) X(lods8) X(lods16)                  \
  X(scas8) X(scas16) X(ins8) X(ins16) X(outs8) X(outs16)                                       \
  X(rep_movs8) X(rep_movs16) X(rep_cmps8) X(rep_cmps16) X(rep_stos8) X(rep_stos16)             \
  X(rep_lods8) X(rep_lods16) X(rep_scas8) X(rep_scas16) X(rep_ins8) X(rep_ins16)               \
  X(rep_outs8) X(rep_outs16)                                                                   \
  X(in8_imm) X(in16_imm) X(in8_dx) X(in16_dx) X(out8_imm) X(out16_imm) X(out8_dx) X(out16_dx)  \
  X(clc) X(stc) X(cmc) X(cli) X(sti) X(cld) X(std)                                             \
  X(daa) X(das) X(aaa) X(aas) X(aam) X(aad) X(salc)

enum class HandlerId : uint16_t {
#define VT_CPU_ENUM(name) name,
  VT_CPU_HANDLERS(VT_CPU_ENUM)
#undef VT_CPU_ENUM
  kCount
};

// One decoded instruction. Registers are named by their byte offset in the register
// file; an effective address is base + index + disp (absent registers name the zero
// word) in segment `seg`.
struct Op {
  const void* handler = nullptr;
  uint16_t ip = 0;   // offset of the instruction
  uint8_t len = 0;
  InstructionKind kind = InstructionKind::kOther;
  uint8_t reg = 0;   // register operand
  uint8_t rm = 0;    // register of a register-form r/m operand
  uint8_t base = 0;
  uint8_t index = 0;
  uint8_t seg = 0;   // segment register of the memory operand
  uint8_t sub = 0;   // condition, shift operation, segment register or repeat kind
  uint16_t disp = 0;
  uint16_t imm = 0;  // immediate; jump and call targets
  uint16_t imm2 = 0; // far target segment; ENTER nesting level
  union {
    Op* link = nullptr;  // control transfers: the first op of the block last gone to
    uint64_t entries;    // a block's header op: times the block was entered
  };

  uint16_t next_ip() const { return uint16_t(ip + len); }
};
static_assert(sizeof(Op) == 32);

// Repeat prefixes as `sub` of a string instruction.
constexpr uint8_t kRepeatWhileEqual = 1;     // REP / REPE
constexpr uint8_t kRepeatWhileNotEqual = 2;  // REPNE

}  // namespace vt::cpu
