#include "platform/cpu/instruction_forms.h"

#include <array>

#include "platform/cpu/alu.h"
#include "platform/cpu/cpu_state.h"
#include "platform/cpu/decoder.h"

namespace vt::cpu {
namespace {

using H = HandlerId;
using F = InstructionForm;
using Family = F::Family;
using Exits = F::Exits;
using Stack = F::Stack;

constexpr uint16_t kAllFlags = flag::kArithmeticLow | flag::kOverflow;
constexpr uint16_t kCarryOverflow = flag::kCarry | flag::kOverflow;
constexpr size_t kForms = size_t(H::kCount);

// What condition n of Jcc tests.
constexpr uint16_t ConditionReads(int n) {
  constexpr uint16_t kReads[8] = {
      flag::kOverflow, flag::kCarry, flag::kZero, flag::kCarry | flag::kZero, flag::kSign, flag::kParity,
      flag::kSign | flag::kOverflow, flag::kSign | flag::kOverflow | flag::kZero};
  return kReads[n / 2];
}

class TableBuilder {
 public:
  constexpr F& operator[](H h) { return forms_[size_t(h)]; }
  constexpr void Set(H h, Family family, uint16_t reads = 0, uint16_t writes = 0, Exits exits = Exits::kNever) {
    F& f = (*this)[h];
    f.family = family;
    f.flags_read = reads;
    f.flags_written = writes;
    f.exits = exits;
  }
  // The eight ALU operations of a group, from its ADD on.
  constexpr void AluGroup(H first, bool reads_memory_only, bool word_register) {
    for (int n = 0; n < 8; ++n) {
      const H h = H(uint16_t(first) + n);
      Set(h, Family::kArithmetic, n == alu::kAdc || n == alu::kSbb ? flag::kCarry : 0, kAllFlags);
      (*this)[h].reads_memory_only = reads_memory_only || n == alu::kCmp;
      if (word_register) (*this)[h].stack = Stack::kWordRegister;
    }
  }
  constexpr void Sets(uint8_t sets, std::initializer_list<H> forms) {
    for (H h : forms) (*this)[h].sets = sets;
  }
  constexpr void ReadsMemoryOnly(std::initializer_list<H> forms) {
    for (H h : forms) (*this)[h].reads_memory_only = true;
  }
  constexpr void StackUse(Stack use, std::initializer_list<H> forms) {
    for (H h : forms) (*this)[h].stack = use;
  }
  constexpr std::array<F, kForms> Done() const { return forms_; }

 private:
  std::array<F, kForms> forms_{};
};

constexpr std::array<F, kForms> BuildTable() {
  TableBuilder t;
  // Arithmetic: the ALU groups (CMP's memory operand only read), TEST, INC/DEC (CF
  // kept), NOT, NEG, MUL/IMUL (CF and OF), shifts and rotates by a constant (their
  // flags depend on the operation and the count: FlagUseOf).
  t.AluGroup(H::alu_m8_r8_0, false, false);
  t.AluGroup(H::alu_m16_r16_0, false, false);
  t.AluGroup(H::alu_r8_m8_0, true, false);
  t.AluGroup(H::alu_r16_m16_0, true, true);
  t.AluGroup(H::alu_m8_imm_0, false, false);
  t.AluGroup(H::alu_m16_imm_0, false, false);
  t.AluGroup(H::alu_r8_r8_0, false, false);
  t.AluGroup(H::alu_r16_r16_0, false, true);
  t.AluGroup(H::alu_r8_imm_0, false, false);
  t.AluGroup(H::alu_r16_imm_0, false, true);
  for (H h : {H::test_m8_r8, H::test_m16_r16, H::test_m8_imm, H::test_m16_imm, H::test_r8_r8, H::test_r16_r16,
              H::test_r8_imm, H::test_r16_imm, H::neg_m8, H::neg_m16, H::neg_r8, H::neg_r16})
    t.Set(h, Family::kArithmetic, 0, kAllFlags);
  for (H h : {H::inc_m8, H::inc_m16, H::dec_m8, H::dec_m16, H::inc_r8, H::inc_r16, H::dec_r8, H::dec_r16})
    t.Set(h, Family::kArithmetic, 0, kAllFlags & ~flag::kCarry);
  for (H h : {H::mul_m8, H::mul_m16, H::imul_m8, H::imul_m16, H::mul_r8, H::mul_r16, H::imul_r8, H::imul_r16})
    t.Set(h, Family::kArithmetic, 0, kCarryOverflow);
  for (H h : {H::not_m8, H::not_m16, H::not_r8, H::not_r16}) t.Set(h, Family::kArithmetic);
  for (H h : {H::shift_m8, H::shift_m16, H::shift_r8, H::shift_r16}) t.Set(h, Family::kArithmetic, 0, kAllFlags);

  // Moves, with the segment register loads and the flag instructions.
  for (H h : {H::mov_m8_r8, H::mov_m16_r16, H::mov_r8_m8, H::mov_r16_m16, H::mov_m8_imm, H::mov_m16_imm,
              H::mov_m16_seg, H::mov_r8_r8, H::mov_r16_r16, H::mov_r8_imm, H::mov_r16_imm, H::mov_r16_seg, H::lea,
              H::xchg_r8_r8, H::xchg_r16_r16, H::nop, H::cbw, H::cwd, H::mov_seg_r16})
    t.Set(h, Family::kMove);
  t.Set(H::mov_seg_m16, Family::kMove, 0, 0, Exits::kAlways);
  t.Set(H::clc, Family::kMove, 0, flag::kCarry);
  t.Set(H::stc, Family::kMove, 0, flag::kCarry);
  t.Set(H::cmc, Family::kMove, flag::kCarry, flag::kCarry);

  // The stack.
  for (H h : {H::push_r16, H::push_sp_decremented, H::pop_r16, H::push_seg, H::push_imm, H::push_m16, H::pop_m16})
    t.Set(h, Family::kStack, 0, 0, Exits::kUnlessGuarded);
  t.Set(H::pop_seg, Family::kStack, 0, 0, Exits::kAlways);
  t.Set(H::enter, Family::kStack, 0, 0, Exits::kAlways);
  t.Set(H::leave, Family::kStack, 0, 0, Exits::kAlways);

  // Strings.
  for (H h : {H::lods8, H::lods16, H::stos8, H::stos16, H::rep_movs8, H::rep_movs16, H::rep_stos8, H::rep_stos16})
    t.Set(h, Family::kString, 0, 0, Exits::kAlways);

  // Control transfers: returns may miss their guess.
  for (int n = 0; n < 16; ++n) t.Set(H(uint16_t(H::jcc_0) + n), Family::kControl, ConditionReads(n));
  for (H h : {H::jcxz, H::loop, H::jmp_near}) t.Set(h, Family::kControl);
  t.Set(H::call_near, Family::kControl, 0, 0, Exits::kUnlessGuarded);
  t.Set(H::call_far, Family::kControl, 0, 0, Exits::kUnlessGuarded);
  t.Set(H::ret_near, Family::kControl, 0, 0, Exits::kAlways);
  t.Set(H::ret_far, Family::kControl, 0, 0, Exits::kAlways);

  t.ReadsMemoryOnly({H::mov_r8_m8, H::mov_r16_m16, H::test_m8_r8, H::test_m16_r16, H::test_m8_imm, H::test_m16_imm,
                     H::mul_m8, H::mul_m16, H::imul_m8, H::imul_m16, H::push_m16});
  t.StackUse(Stack::kPush, {H::push_r16, H::push_sp_decremented, H::push_imm, H::push_seg, H::push_m16, H::call_near});
  t.StackUse(Stack::kPushFar, {H::call_far});
  t.StackUse(Stack::kPop, {H::pop_r16, H::pop_seg, H::pop_m16, H::ret_near});
  t.StackUse(Stack::kPopFar, {H::ret_far});
  t.StackUse(Stack::kChangesSp, {H::enter, H::leave});
  t.StackUse(Stack::kWordRegister, {H::mov_r16_r16, H::mov_r16_imm, H::mov_r16_m16, H::mov_r16_seg, H::lea,
                                     H::xchg_r16_r16, H::inc_r16, H::dec_r16, H::not_r16, H::neg_r16, H::shift_r16});

  // The instruction sets: the 80186's additions, and what only the 8086 family does.
  t.Sets(F::kFrom80186, {H::pusha, H::popa, H::bound, H::push_imm, H::imul3_r16, H::imul3_m16, H::enter, H::leave,
                         H::ins8, H::ins16, H::outs8, H::outs16, H::rep_ins8, H::rep_ins16, H::rep_outs8,
                         H::rep_outs16});
  t.Sets(F::k8086 | F::k80186, {H::push_sp_decremented});
  return t.Done();
}

constexpr std::array<F, kForms> kTable = BuildTable();

}  // namespace

const InstructionForm& FormOf(HandlerId h) { return kTable[size_t(PlainForm(h))]; }

}  // namespace vt::cpu
