#include "platform/cpu/cycle_table.h"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/cpu/alu.h"

namespace vt::cpu {
namespace {

using H = HandlerId;
using D = OpTiming::Dynamic;
using Columns = std::array<uint16_t, kCycleColumns>;  // 8086, 80186, 80286, 80386, 80486
constexpr size_t kForms = size_t(H::kCount);
constexpr uint16_t kNone = 0;  // a form the column's processor does not have

// One form's clocks per column, from the processors' published timing tables. Memory
// forms: without the 8086 family's effective address, which its column adds (the
// 80186's figures hold it). Control transfers on the 80286 and later: with the fetch of
// a one-byte instruction at the target.
struct FormCycles {
  Columns clocks{};
  Columns extra{};  // per taken branch, shift bit or repeated element
  D dynamic = D::kNone;
  uint8_t address_words = 0;  // word transfers at the effective address (word forms)
  uint8_t stack_words = 0;
  uint8_t string_words = 0;   // OpTiming::string_words
};

class CycleTableBuilder {
 public:
  constexpr FormCycles& operator[](H h) { return forms_[size_t(h)]; }
  constexpr void Row(H h, Columns clocks, uint8_t address_words = 0, uint8_t stack_words = 0) {
    FormCycles& f = (*this)[h];
    f.clocks = clocks;
    f.address_words = address_words;
    f.stack_words = stack_words;
  }
  constexpr void Rows(std::initializer_list<H> forms, Columns clocks, uint8_t address_words = 0,
                      uint8_t stack_words = 0) {
    for (H h : forms) Row(h, clocks, address_words, stack_words);
  }
  constexpr void StringWords(std::initializer_list<H> forms, uint8_t words) {
    for (H h : forms) (*this)[h].string_words = words;
  }
  constexpr void Dynamic(std::initializer_list<H> forms, D dynamic, Columns extra) {
    for (H h : forms) (*this)[h].dynamic = dynamic, (*this)[h].extra = extra;
  }
  // The eight ALU operations from `first` on; CMP (no store) has its own clocks.
  constexpr void Alu(H first, Columns clocks, Columns cmp, uint8_t words, uint8_t cmp_words) {
    for (int n = 0; n < 8; ++n)
      Row(H(uint16_t(first) + n), n == alu::kCmp ? cmp : clocks, n == alu::kCmp ? cmp_words : words);
  }
  constexpr std::array<FormCycles, kForms> Done() const { return forms_; }

 private:
  std::array<FormCycles, kForms> forms_{};
};

constexpr std::array<FormCycles, kForms> BuildTable() {
  CycleTableBuilder t;
  // Columns: 8086, 80186, 80286, 80386, 80486.
  t.Alu(H::alu_m8_r8_0, {16, 10, 7, 7, 3}, {9, 10, 6, 5, 2}, 0, 0);
  t.Alu(H::alu_m16_r16_0, {16, 10, 7, 7, 3}, {9, 10, 6, 5, 2}, 2, 1);
  // CMP reg, mem: 7 on the 80286 as captured (6 published).
  t.Alu(H::alu_r8_m8_0, {9, 10, 7, 6, 2}, {9, 10, 7, 6, 2}, 0, 0);
  t.Alu(H::alu_r16_m16_0, {9, 10, 7, 6, 2}, {9, 10, 7, 6, 2}, 1, 1);
  t.Alu(H::alu_m8_imm_0, {17, 16, 7, 7, 3}, {10, 10, 6, 5, 2}, 0, 0);
  t.Alu(H::alu_m16_imm_0, {17, 16, 7, 7, 3}, {10, 10, 6, 5, 2}, 2, 1);
  t.Alu(H::alu_r8_r8_0, {3, 3, 2, 2, 1}, {3, 3, 2, 2, 1}, 0, 0);
  t.Alu(H::alu_r16_r16_0, {3, 3, 2, 2, 1}, {3, 3, 2, 2, 1}, 0, 0);
  t.Alu(H::alu_r8_imm_0, {4, 4, 3, 2, 1}, {4, 4, 3, 2, 1}, 0, 0);
  t.Alu(H::alu_r16_imm_0, {4, 4, 3, 2, 1}, {4, 4, 3, 2, 1}, 0, 0);
  t.Row(H::test_m8_r8, {9, 10, 6, 5, 2});
  t.Row(H::test_m16_r16, {9, 10, 6, 5, 2}, 1);
  t.Row(H::test_m8_imm, {11, 10, 6, 5, 2});
  t.Row(H::test_m16_imm, {11, 10, 6, 5, 2}, 1);
  t.Rows({H::test_r8_r8, H::test_r16_r16}, {3, 3, 2, 2, 1});
  t.Rows({H::test_r8_imm, H::test_r16_imm}, {5, 4, 3, 2, 1});
  t.Rows({H::inc_m8, H::dec_m8}, {15, 15, 7, 6, 3});
  t.Rows({H::inc_m16, H::dec_m16}, {15, 15, 7, 6, 3}, 2);
  t.Rows({H::not_m8, H::neg_m8}, {16, 10, 7, 6, 3});
  t.Rows({H::not_m16, H::neg_m16}, {16, 10, 7, 6, 3}, 2);
  t.Rows({H::inc_r8, H::dec_r8, H::inc_r16, H::dec_r16, H::not_r8, H::not_r16, H::neg_r8, H::neg_r16},
         {3, 3, 2, 2, 1});
  // Multiply and divide: the middle of each published range (the operand's bits set
  // the exact figure).
  t.Row(H::mul_r8, {74, 27, 13, 12, 15});
  t.Row(H::mul_r16, {126, 36, 21, 16, 20});
  t.Row(H::imul_r8, {89, 27, 13, 12, 15});
  t.Row(H::imul_r16, {141, 36, 21, 16, 20});
  // The 8086's divisions as captured on the chip, below the published ranges.
  t.Row(H::div_r8, {82, 29, 14, 14, 16});
  t.Row(H::div_r16, {148, 38, 22, 22, 24});
  t.Row(H::idiv_r8, {107, 48, 17, 19, 19});
  t.Row(H::idiv_r16, {175, 57, 25, 27, 27});
  t.Row(H::mul_m8, {80, 33, 16, 15, 15});
  t.Row(H::mul_m16, {132, 42, 24, 19, 20}, 1);
  t.Row(H::imul_m8, {95, 33, 16, 15, 15});
  t.Row(H::imul_m16, {147, 42, 24, 19, 20}, 1);
  t.Row(H::div_m8, {88, 35, 17, 17, 16});
  t.Row(H::div_m16, {156, 44, 25, 25, 24}, 1);
  t.Row(H::idiv_m8, {113, 54, 20, 22, 20});
  t.Row(H::idiv_m16, {181, 63, 28, 30, 28}, 1);
  t.Row(H::imul3_r16, {kNone, 24, 21, 16, 20});
  t.Row(H::imul3_m16, {kNone, 31, 24, 19, 20}, 1);
  // Shifts and rotates by one (by an immediate count: TimingOf), and by CL.
  t.Row(H::shift_r8, {2, 2, 2, 3, 3});
  t.Row(H::shift_r16, {2, 2, 2, 3, 3});
  t.Row(H::shift_m8, {15, 15, 7, 7, 4});
  t.Row(H::shift_m16, {15, 15, 7, 7, 4}, 2);
  t.Rows({H::shift_r8_cl, H::shift_r16_cl}, {8, 5, 5, 3, 3});
  t.Row(H::shift_m8_cl, {20, 17, 8, 7, 4});
  t.Row(H::shift_m16_cl, {20, 17, 8, 7, 4}, 2);
  t.Dynamic({H::shift_r8_cl, H::shift_r16_cl, H::shift_m8_cl, H::shift_m16_cl}, D::kCount, {4, 1, 1, 0, 0});

  // Moves.
  t.Row(H::mov_m8_r8, {9, 12, 3, 2, 1});
  t.Row(H::mov_m16_r16, {9, 12, 3, 2, 1}, 1);
  t.Row(H::mov_r8_m8, {8, 12, 5, 4, 1});
  t.Row(H::mov_r16_m16, {8, 12, 5, 4, 1}, 1);
  t.Row(H::mov_m8_imm, {10, 12, 3, 2, 1});
  t.Row(H::mov_m16_imm, {10, 12, 3, 2, 1}, 1);
  t.Row(H::mov_m16_seg, {9, 11, 3, 2, 3}, 1);
  t.Row(H::mov_seg_m16, {8, 9, 5, 5, 3}, 1);
  t.Rows({H::mov_r8_r8, H::mov_r16_r16}, {2, 2, 2, 2, 1});
  t.Rows({H::mov_r8_imm, H::mov_r16_imm}, {4, 3, 2, 2, 1});
  t.Rows({H::mov_r16_seg, H::mov_seg_r16}, {2, 2, 2, 2, 3});
  t.Row(H::lea, {2, 6, 3, 2, 1});
  t.Row(H::load_far_pointer, {16, 18, 7, 7, 6}, 2);
  t.Row(H::xchg_m8_r8, {17, 17, 5, 5, 5});
  t.Row(H::xchg_m16_r16, {17, 17, 5, 5, 5}, 2);
  t.Rows({H::xchg_r8_r8, H::xchg_r16_r16}, {4, 4, 3, 3, 3});
  t.Row(H::nop, {3, 3, 3, 3, 1});
  t.Row(H::cbw, {2, 2, 2, 3, 3});
  t.Row(H::cwd, {5, 4, 2, 2, 3});
  t.Row(H::lahf, {2, 2, 2, 2, 3});  // 8086: 2 as captured (4 published)
  t.Row(H::sahf, {4, 3, 2, 3, 2});
  t.Row(H::xlat, {12, 11, 5, 5, 4});  // 8086: 12 as captured (11 published)

  // The stack.
  // PUSHF and PUSH sreg: 11 on the 8086 as captured (10 published).
  t.Row(H::pushf, {11, 9, 3, 4, 4}, 0, 1);
  t.Row(H::popf, {8, 8, 5, 5, 9}, 0, 1);
  t.Rows({H::push_r16, H::push_sp_decremented}, {11, 10, 3, 2, 1}, 0, 1);
  t.Row(H::pop_r16, {8, 10, 5, 4, 1}, 0, 1);
  t.Row(H::push_seg, {11, 9, 3, 2, 3}, 0, 1);
  t.Row(H::pop_seg, {8, 8, 5, 7, 3}, 0, 1);
  t.Row(H::push_imm, {kNone, 10, 3, 2, 1}, 0, 1);
  // PUSH and POP mem, LEAVE: 7 on the 80286 as captured (5 published).
  t.Row(H::push_m16, {16, 16, 7, 5, 4}, 1, 1);
  t.Row(H::pop_m16, {17, 20, 7, 5, 6}, 1, 1);
  t.Row(H::pusha, {kNone, 36, 17, 18, 11});
  t.Row(H::popa, {kNone, 51, 19, 24, 9});
  t.Row(H::enter, {kNone, 15, 11, 10, 14});  // level 0; deeper levels: TimingOf
  t.Row(H::leave, {kNone, 8, 7, 4, 5});
  t.Row(H::bound, {kNone, 34, 13, 10, 7});

  // Control transfers: not taken, then what a taken branch adds.
  for (int n = 0; n < 16; ++n) t.Row(H(uint16_t(H::jcc_0) + n), {4, 4, 3, 3, 1});
  t.Row(H::jcxz, {6, 5, 4, 5, 5});
  t.Row(H::loop, {5, 5, 4, 11, 6});
  t.Rows({H::loopz, H::loopnz}, {6, 5, 4, 11, 6});
  t.Dynamic({H::jcc_0, H::jcc_1, H::jcc_2, H::jcc_3, H::jcc_4, H::jcc_5, H::jcc_6, H::jcc_7, H::jcc_8, H::jcc_9,
             H::jcc_10, H::jcc_11, H::jcc_12, H::jcc_13, H::jcc_14, H::jcc_15},
            D::kTaken, {12, 9, 5, 5, 2});
  t.Dynamic({H::jcxz}, D::kTaken, {12, 11, 5, 5, 3});
  t.Dynamic({H::loop}, D::kTaken, {12, 11, 5, 1, 1});
  t.Dynamic({H::loopz}, D::kTaken, {12, 11, 5, 1, 3});
  t.Dynamic({H::loopnz}, D::kTaken, {15, 11, 5, 1, 3});  // 8086: 20 taken as captured (19 published)
  t.Row(H::jmp_near, {15, 14, 8, 8, 3});
  t.Row(H::jmp_far, {15, 14, 12, 13, 17});
  t.Row(H::jmp_r16, {11, 11, 8, 8, 5});
  t.Row(H::jmp_m16, {18, 17, 12, 11, 5}, 1);
  t.Row(H::jmp_far_m, {24, 26, 16, 18, 13}, 2);
  t.Row(H::call_near, {19, 15, 8, 8, 3}, 0, 1);
  t.Row(H::call_r16, {16, 13, 8, 8, 5}, 0, 1);
  t.Row(H::call_m16, {21, 19, 12, 11, 5}, 1, 1);
  t.Row(H::call_far, {28, 23, 14, 18, 18}, 0, 2);
  t.Row(H::call_far_m, {37, 38, 17, 23, 17}, 2, 2);
  // Returns on the 8086 as captured: the published figures leave out the refetch.
  t.Row(H::ret_near, {16, 16, 12, 11, 5}, 0, 1);
  t.Row(H::ret_far, {26, 22, 16, 19, 13}, 0, 2);
  t.Row(H::iret, {32, 28, 18, 22, 15}, 0, 3);
  t.Row(H::int_n, {51, 47, 24, 37, 30}, 0, 3);
  t.Row(H::into, {4, 4, 3, 3, 3});
  t.Dynamic({H::into}, D::kTaken, {49, 44, 21, 32, 25});
  t.Row(H::hlt, {2, 2, 2, 5, 4});

  // Strings: one element, or the set-up of a repeat and then per element.
  // 8086 word forms as captured, 3 to 4 clocks above the byte forms.
  // MOVS and INS: 7 on the 80286 as captured (5 published).
  t.Row(H::movs8, {18, 14, 7, 7, 7});
  t.Row(H::movs16, {18, 14, 7, 7, 7});
  t.Row(H::cmps8, {22, 22, 8, 10, 8});
  t.Row(H::cmps16, {24, 22, 8, 10, 8});
  t.Row(H::stos8, {11, 10, 3, 4, 5});
  t.Row(H::stos16, {12, 10, 3, 4, 5});
  t.Row(H::lods8, {12, 12, 5, 5, 5});
  t.Row(H::lods16, {13, 12, 5, 5, 5});
  t.Rows({H::scas8, H::scas16}, {15, 15, 7, 7, 6});
  t.Rows({H::ins8, H::ins16}, {kNone, 14, 7, 15, 17});
  t.Rows({H::outs8, H::outs16}, {kNone, 14, 5, 14, 17});
  t.Rows({H::rep_movs8, H::rep_movs16}, {9, 8, 5, 7, 12});
  t.Rows({H::rep_cmps8, H::rep_cmps16}, {9, 5, 5, 5, 7});
  t.Rows({H::rep_stos8, H::rep_stos16}, {9, 6, 4, 5, 7});
  t.Rows({H::rep_lods8, H::rep_lods16}, {9, 6, 5, 5, 7});
  t.Rows({H::rep_scas8, H::rep_scas16}, {9, 5, 5, 5, 7});
  t.Rows({H::rep_ins8, H::rep_ins16, H::rep_outs8, H::rep_outs16}, {kNone, 8, 5, 13, 16});
  t.Dynamic({H::rep_movs8, H::rep_movs16}, D::kRepeat, {17, 8, 4, 4, 3});
  t.Dynamic({H::rep_cmps8, H::rep_cmps16}, D::kRepeat, {22, 22, 9, 9, 7});
  t.Dynamic({H::rep_stos8, H::rep_stos16}, D::kRepeat, {10, 9, 3, 5, 4});
  t.Dynamic({H::rep_lods8, H::rep_lods16}, D::kRepeat, {13, 11, 4, 6, 4});
  t.Dynamic({H::rep_scas8, H::rep_scas16}, D::kRepeat, {15, 15, 8, 8, 5});
  t.Dynamic({H::rep_ins8, H::rep_ins16, H::rep_outs8, H::rep_outs16}, D::kRepeat, {0, 8, 4, 6, 7});
  t.StringWords({H::movs16, H::rep_movs16, H::cmps16, H::rep_cmps16}, 3);
  t.StringWords({H::lods16, H::rep_lods16, H::outs16, H::rep_outs16}, 1);
  t.StringWords({H::stos16, H::rep_stos16, H::scas16, H::rep_scas16, H::ins16, H::rep_ins16}, 2);

  // Ports, flags, decimal adjustment.
  t.Rows({H::in8_imm, H::in16_imm}, {10, 10, 5, 12, 14});
  t.Rows({H::in8_dx, H::in16_dx}, {8, 8, 5, 13, 14});
  // OUT on the 8086 as captured: one clock above the published figures, but for a byte at DX.
  t.Rows({H::out8_imm, H::out16_imm}, {11, 9, 3, 10, 16});
  t.Row(H::out8_dx, {8, 7, 3, 11, 16});
  t.Row(H::out16_dx, {9, 7, 3, 11, 16});
  t.Rows({H::clc, H::stc, H::cmc, H::cld, H::std}, {2, 2, 2, 2, 2});
  t.Row(H::cli, {2, 2, 3, 3, 5});
  t.Row(H::sti, {2, 2, 2, 3, 5});
  t.Rows({H::daa, H::das}, {4, 4, 3, 4, 2});
  t.Rows({H::aaa, H::aas}, {8, 8, 3, 4, 3});
  t.Row(H::aam, {83, 19, 16, 17, 15});
  t.Row(H::aad, {60, 15, 14, 19, 14});
  t.Row(H::salc, {3, 3, 2, 2, 2});
  t.Row(H::esc, {2, 6, 9, 2, 2});
  return t.Done();
}

constexpr std::array<FormCycles, kForms> kTable = BuildTable();

// The 8086 family's effective-address clocks by kind.
uint16_t AddressClocks8086(AddressKind kind) {
  constexpr uint16_t kClocks[] = {0, 6, 5, 7, 8, 9, 11, 12};
  return kClocks[size_t(kind)];
}

bool IsRepeated(H h) { return h >= H::rep_movs8 && h <= H::rep_outs16; }
bool HasWordOperand(const DecodedInstruction& d) { return d.memory_size >= 2; }

// Forms whose figures differ by opcode: the accumulator's short forms and the like.
uint16_t OpcodeClocks(const DecodedInstruction& d, CycleColumn column, uint16_t clocks) {
  const unsigned c = unsigned(column);
  const H h = PlainForm(d.handler);
  switch (d.opcode) {
    case 0xA0: case 0xA1: return Columns{10, 8, 5, 4, 1}[c];   // MOV AL/AX, [addr]
    case 0xA2: case 0xA3: return Columns{10, 9, 3, 2, 1}[c];   // MOV [addr], AL/AX
    case 0xA8: case 0xA9: return Columns{4, 4, 3, 2, 1}[c];    // TEST AL/AX, imm
    case 0xC2: return Columns{21, 18, 12, 11, 5}[c];           // RET imm
    case 0xCA: return Columns{28, 25, 16, 19, 14}[c];          // RETF imm
    case 0xCC: return Columns{52, 45, 24, 33, 26}[c];          // INT 3
    case 0x9B: return Columns{3, 6, 7, 6, 1}[c];               // WAIT (80286: 7 as captured, 3 published)
    default: break;
  }
  if (d.opcode >= 0x40 && d.opcode < 0x50) return Columns{2, 3, 2, 2, 1}[c];  // INC/DEC r16
  if (d.opcode >= 0x91 && d.opcode < 0x98) return Columns{3, 3, 3, 3, 3}[c];  // XCHG AX, r16
  if ((h == H::shift_r8 || h == H::shift_r16 || h == H::shift_m8 || h == H::shift_m16) &&
      (d.opcode == 0xC0 || d.opcode == 0xC1) && column != CycleColumn::k8086) {
    const bool memory = h == H::shift_m8 || h == H::shift_m16;
    const uint16_t per_bit = column <= CycleColumn::k80286 ? 1 : 0;
    return uint16_t((memory ? Columns{0, 17, 8, 7, 4}[c] : Columns{0, 5, 5, 3, 2}[c]) + per_bit * (d.op.imm & 31));
  }
  if (h == H::enter && (d.op.imm2 & 31) > 0) {
    const uint16_t level = d.op.imm2 & 31;
    if (level == 1) return Columns{0, 25, 15, 12, 17}[c];
    return Columns{0, uint16_t(22 + 16 * (level - 1)), uint16_t(12 + 4 * (level - 1)), uint16_t(15 + 4 * (level - 1)),
                   uint16_t(17 + 3 * level)}[c];
  }
  return clocks;
}

}  // namespace

CycleColumn ColumnOf(const ProcessorModel& model) {
  switch (model.kind()) {
    case ProcessorModel::k8086: case ProcessorModel::k8088: return CycleColumn::k8086;
    case ProcessorModel::k80186: case ProcessorModel::k80188: case ProcessorModel::kV20: case ProcessorModel::kV30:
      return CycleColumn::k80186;
    case ProcessorModel::k80286: return CycleColumn::k80286;
    case ProcessorModel::k80386: return CycleColumn::k80386;
    case ProcessorModel::k80486: return CycleColumn::k80486;
  }
  return CycleColumn::k8086;
}

OpTiming TimingOf(const DecodedInstruction& d, const ProcessorModel& model) {
  const CycleColumn column = ColumnOf(model);
  const unsigned c = unsigned(column);
  const H form = PlainForm(d.handler);
  const FormCycles& f = kTable[size_t(form)];
  OpTiming t;
  t.form = form;
  t.dynamic = f.dynamic;
  t.extra = f.extra[c];
  uint32_t clocks = OpcodeClocks(d, column, f.clocks[c]);
  const bool family_8086 = column <= CycleColumn::k80186;
  if (column == CycleColumn::k8086) clocks += AddressClocks8086(d.address);
  if (column == CycleColumn::k80286 && d.address >= AddressKind::kDisplacementBaseIndexFast) clocks += 1;
  // Each prefix is a cycle of its own on the 8086 family (a repeat's is in its figure).
  if (family_8086) clocks += 2u * (d.prefixes - (IsRepeated(form) ? 1 : 0));
  const uint8_t address_words = HasWordOperand(d) ? f.address_words : 0;
  const bool byte_bus = model.kind() == ProcessorModel::k8088 || model.kind() == ProcessorModel::k80188 ||
                        model.kind() == ProcessorModel::kV20;
  if (byte_bus) {
    // Every word goes over the bus as two bytes; the queue fills a byte per bus cycle,
    // so a short instruction waits for its own bytes.
    clocks += 4u * (address_words + f.stack_words);
    clocks = std::max<uint32_t>(clocks, 4u * d.op.len);
    const uint16_t string_bytes = uint16_t(4 * std::popcount(f.string_words));  // a string's words per element
    if (t.dynamic == D::kRepeat) t.extra = uint16_t(t.extra + string_bytes);
    else clocks += string_bytes;
  } else if (column == CycleColumn::k8086 || column == CycleColumn::k80286) {
    t.address_words = address_words;
    t.stack_words = f.stack_words;
    t.string_words = f.string_words;
    t.odd_word = column == CycleColumn::k8086 ? 4 : 2;  // a second bus cycle
    // A word port at an odd address takes two bus cycles too.
    t.port_word_at_dx = form == H::in16_dx || form == H::out16_dx;
    if ((form == H::in16_imm || form == H::out16_imm) && (d.op.imm & 1)) clocks += t.odd_word;
    // The 8086's first fetch at an odd target brings one byte, as captured.
    if (column == CycleColumn::k8086 && (d.op.imm & 1)) {
      if (form == H::jmp_near || form == H::jmp_far || form == H::call_near || form == H::call_far) clocks += 2;
      if (form >= H::jcc_0 && form <= H::jcc_15) t.extra = uint16_t(t.extra + 2);
    }
  }
  t.clocks = uint16_t(std::min<uint32_t>(clocks, 0xFFFF));
  return t;
}

bool BranchTaken(HandlerId form, const CpuState& s) {
  const uint8_t lo = s.flags_lo;
  const bool of = s.overflow, zf = lo & flag::kZero, cf = lo & flag::kCarry, sf = lo & flag::kSign;
  const bool pf = lo & flag::kParity;
  const uint16_t cx = s.regs[kCX];
  switch (form) {
    case H::jcxz: return cx == 0;
    case H::loop: return cx != 1;
    case H::loopz: return cx != 1 && zf;
    case H::loopnz: return cx != 1 && !zf;
    case H::into: return of;
    default: break;
  }
  const int n = int(form) - int(H::jcc_0);
  bool taken = false;
  switch (n / 2) {
    case 0: taken = of; break;
    case 1: taken = cf; break;
    case 2: taken = zf; break;
    case 3: taken = cf || zf; break;
    case 4: taken = sf; break;
    case 5: taken = pf; break;
    case 6: taken = sf != of; break;
    default: taken = zf || sf != of; break;
  }
  return (n & 1) ? !taken : taken;
}

int32_t FaultCycles(const OpTiming& t, uint8_t vector, bool late_division, const ProcessorModel& model) {
  const CycleColumn column = ColumnOf(model);
  const bool division = t.form >= H::div_r8 && t.form <= H::idiv_r16;
  const bool memory_division = t.form >= H::div_m8 && t.form <= H::idiv_m16;
  if (column == CycleColumn::k8086 && vector == 0 && (division || memory_division) && !late_division) {
    // The 8086 finds a quotient too large at once: 60 clocks from a register (IDIV,
    // which tests the signs first, 82), vector entry included; 8 more to read memory.
    const bool signed_division = t.form == H::idiv_r8 || t.form == H::idiv_r16 || t.form == H::idiv_m8 ||
                                 t.form == H::idiv_m16;
    const int32_t base = kTable[size_t(t.form)].clocks[0];
    return (signed_division ? 82 : 60) + (memory_division ? 8 : 0) - base;
  }
  return Columns{51, 47, 24, 37, 30}[unsigned(column)];
}

}  // namespace vt::cpu
