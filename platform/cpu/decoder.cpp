#include "platform/cpu/decoder.h"

#include "platform/cpu/alu.h"
#include "platform/cpu/cpu_state.h"
#include "platform/cpu/instruction_forms.h"

namespace vt::cpu {
namespace {

using K = InstructionKind;
using H = HandlerId;

constexpr uint8_t Reg16Offset(int r) { return OffsetOf(Reg16(r)); }
constexpr uint8_t Reg8Offset(int r) { return OffsetOf(Reg8(r)); }

H Plus(H first, int n) { return H(uint16_t(first) + n); }

// The form of a memory-operand handler whose address is the displacement alone.
H DirectForm(H h) {
  switch (h) {
#define VT_DIRECT_CASE(name) \
  case H::name:              \
    return H::name##_d;
    VT_CPU_MEMORY_FORMS(VT_DIRECT_CASE, )
#undef VT_DIRECT_CASE
    default:
      return h;
  }
}

class InstructionReader {
 public:
  InstructionReader(const CodeWindow& code, uint16_t ip) : code_(code), pc_(ip) {}

  // The next byte, or -1 when it lies outside the segment or past the longest
  // instruction.
  int Byte() {
    if (failed_ || length_ >= kMaxLength) return Fail();
    const int b = code_.At(pc_);
    if (b < 0) return Fail();
    ++pc_;
    ++length_;
    return b;
  }
  uint16_t Word() {
    const int lo = Byte();
    const int hi = Byte();
    return uint16_t((lo & 0xFF) | (hi & 0xFF) << 8);
  }
  uint16_t SignedByte() { return uint16_t(int16_t(int8_t(uint8_t(Byte())))); }
  bool failed() const { return failed_; }
  uint8_t length() const { return length_; }
  uint16_t pc() const { return pc_; }

 private:
  static constexpr uint8_t kMaxLength = 10;
  int Fail() {
    failed_ = true;
    return 0;
  }
  const CodeWindow& code_;
  uint16_t pc_;
  uint8_t length_ = 0;
  bool failed_ = false;
};

class InstructionDecoder {
 public:
  InstructionDecoder(const CodeWindow& code, uint16_t ip, const ProcessorModel& model)
      : in_(code, ip), model_(model), set_(model.instruction_set()) {
    d_.op.ip = ip;
  }

  DecodedInstruction Run() {
    DecodeInstruction();
    if (in_.failed()) {
      const uint16_t ip = start_ip();
      d_ = DecodedInstruction{};
      d_.op.ip = ip;
      d_.handler = H::fetch_fault;
      d_.ends_block = true;
      return d_;
    }
    d_.op.len = in_.length();
    if (!FormOf(d_.handler).In(set_)) Invalid();  // a form of other processors
    if (d_.memory_size && d_.op.base == kZeroOffset && d_.op.index == kZeroOffset) d_.handler = DirectForm(d_.handler);
    if (d_.handler == H::invalid || d_.handler == H::no_coprocessor) d_.ends_block = true;
    return d_;
  }

 private:
  uint16_t start_ip() const { return d_.op.ip; }
  Op& op() { return d_.op; }

  void Set(H handler, K kind = K::kOther) {
    d_.handler = handler;
    d_.op.kind = kind;
  }
  void Invalid() { Set(H::invalid); }
  void EndsBlock() { d_.ends_block = true; }

  // ModR/M byte; memory forms set the effective address.
  void ReadModRm() {
    const int b = in_.Byte();
    mod_ = uint8_t(b >> 6);
    reg_ = uint8_t((b >> 3) & 7);
    rm_ = uint8_t(b & 7);
    if (mod_ == 3) return;
    static constexpr uint8_t kBase[8] = {kBX, kBX, kBP, kBP, 8, 8, kBP, kBX};
    static constexpr uint8_t kIndex[8] = {kSI, kDI, kSI, kDI, kSI, kDI, 8, 8};
    uint8_t base = kBase[rm_], index = kIndex[rm_];
    uint16_t disp = 0;
    if (mod_ == 0 && rm_ == 6) {
      base = 8;
      disp = in_.Word();
    } else if (mod_ == 1) {
      disp = in_.SignedByte();
    } else if (mod_ == 2) {
      disp = in_.Word();
    }
    op().base = base == 8 ? kZeroOffset : Reg16Offset(base);
    op().index = index == 8 ? kZeroOffset : Reg16Offset(index);
    op().disp = disp;
    d_.address = AddressOf(mod_, rm_);
    const bool stack = base == kBP;
    op().seg = segment_override_ >= 0 ? uint8_t(segment_override_) : uint8_t(stack ? kSS : kDS);
  }
  static AddressKind AddressOf(uint8_t mod, uint8_t rm) {
    using A = AddressKind;
    if (mod == 0 && rm == 6) return A::kDisplacement;
    const bool pair = rm < 4, fast = rm == 0 || rm == 3;
    if (mod == 0) return !pair ? A::kBaseOrIndex : fast ? A::kBaseIndexFast : A::kBaseIndexSlow;
    return !pair ? A::kDisplacementBaseOrIndex : fast ? A::kDisplacementBaseIndexFast : A::kDisplacementBaseIndexSlow;
  }
  bool memory() const { return mod_ != 3; }
  void Memory(uint8_t size) { d_.memory_size = size; }
  void Direct(uint16_t address) {
    op().base = op().index = kZeroOffset;
    op().disp = address;
    op().seg = DataSegment();
  }
  uint8_t DataSegment() const { return segment_override_ >= 0 ? uint8_t(segment_override_) : uint8_t(kDS); }

  // An r/m operand of `size` bytes: a memory operand, or the register it names.
  void RmOperand(uint8_t size) {
    if (memory()) Memory(size);
    else op().rm = size == 1 ? Reg8Offset(rm_) : Reg16Offset(rm_);
  }

  void Alu(int alu_op, int form) {
    const bool word = form & 1;
    const uint8_t size = word ? 2 : 1;
    if (form >= 4) {  // AL/AX, immediate
      op().rm = word ? Reg16Offset(kAX) : Reg8Offset(kAL);
      op().imm = word ? in_.Word() : uint16_t(in_.Byte());
      Set(Plus(word ? H::alu_r16_imm_0 : H::alu_r8_imm_0, alu_op),
          alu_op == alu::kCmp                          ? K::kCompareRegImm
          : alu_op == alu::kAdd || alu_op == alu::kSub ? K::kAddSubRegImm
                                                       : K::kOther);
      return;
    }
    ReadModRm();
    const uint8_t reg = word ? Reg16Offset(reg_) : Reg8Offset(reg_);
    const bool add_sub = alu_op == alu::kAdd || alu_op == alu::kSub;
    const bool cmp = alu_op == alu::kCmp;
    if (!memory()) {
      const uint8_t rm = word ? Reg16Offset(rm_) : Reg8Offset(rm_);
      const bool to_reg = form & 2;  // destination is the reg field
      op().rm = to_reg ? reg : rm;
      op().reg = to_reg ? rm : reg;
      Set(Plus(word ? H::alu_r16_r16_0 : H::alu_r8_r8_0, alu_op),
          cmp ? K::kCompareRegReg : add_sub ? K::kAddSubRegReg : K::kOther);
      return;
    }
    Memory(size);
    op().reg = reg;
    if (form & 2) {
      Set(Plus(word ? H::alu_r16_m16_0 : H::alu_r8_m8_0, alu_op), add_sub ? K::kAddSubRegMem : K::kOther);
    } else {
      Set(Plus(word ? H::alu_m16_r16_0 : H::alu_m8_r8_0, alu_op),
          cmp ? K::kCompareMemReg : alu_op == alu::kAdd ? K::kAddMemReg : K::kOther);
    }
  }

  void Group1(int opcode) {
    ReadModRm();
    const bool word = opcode & 1;
    const int alu_op = reg_;
    RmOperand(word ? 2 : 1);
    if (memory()) Set(Plus(word ? H::alu_m16_imm_0 : H::alu_m8_imm_0, alu_op));
    else Set(Plus(word ? H::alu_r16_imm_0 : H::alu_r8_imm_0, alu_op));
    op().imm = opcode == 0x81 ? in_.Word() : opcode == 0x83 ? in_.SignedByte() : uint16_t(in_.Byte());
    if (alu_op == alu::kCmp) op().kind = memory() ? K::kCompareMemImm : K::kCompareRegImm;
    else if (alu_op == alu::kAdd && memory()) op().kind = K::kAddMemImm;
    else if ((alu_op == alu::kAdd || alu_op == alu::kSub) && !memory()) op().kind = K::kAddSubRegImm;
  }

  void Shift(int opcode) {
    ReadModRm();
    const bool word = opcode & 1;
    RmOperand(word ? 2 : 1);
    op().sub = is_8086() && reg_ == alu::kSal ? uint8_t(alu::kSetMinusOne) : reg_;
    if (opcode == 0xD2 || opcode == 0xD3) {
      Set(memory() ? (word ? H::shift_m16_cl : H::shift_m8_cl) : (word ? H::shift_r16_cl : H::shift_r8_cl));
      op().imm = model_.masks_shift_count() ? 0x1F : 0xFF;  // the bits of CL that count
      return;
    }
    Set(memory() ? (word ? H::shift_m16 : H::shift_m8) : (word ? H::shift_r16 : H::shift_r8));
    op().imm = opcode >= 0xD0 ? 1 : uint16_t(in_.Byte());
    if (opcode >= 0xD0 && memory() && reg_ <= alu::kRcr) op().kind = K::kRotateMemBy1;
  }

  void Group3(int opcode) {
    ReadModRm();
    const bool word = opcode & 1;
    RmOperand(word ? 2 : 1);
    const bool m = memory();
    switch (reg_) {
      case 0:
      case 1:
        Set(m ? (word ? H::test_m16_imm : H::test_m8_imm) : (word ? H::test_r16_imm : H::test_r8_imm));
        op().imm = word ? in_.Word() : uint16_t(in_.Byte());
        break;
      case 2: Set(m ? (word ? H::not_m16 : H::not_m8) : (word ? H::not_r16 : H::not_r8)); break;
      case 3: Set(m ? (word ? H::neg_m16 : H::neg_m8) : (word ? H::neg_r16 : H::neg_r8)); break;
      case 4: Set(m ? (word ? H::mul_m16 : H::mul_m8) : (word ? H::mul_r16 : H::mul_r8), K::kMultiply); break;
      case 5: Set(m ? (word ? H::imul_m16 : H::imul_m8) : (word ? H::imul_r16 : H::imul_r8), K::kMultiply); break;
      case 6: Set(m ? (word ? H::div_m16 : H::div_m8) : (word ? H::div_r16 : H::div_r8)); break;
      default: Set(m ? (word ? H::idiv_m16 : H::idiv_m8) : (word ? H::idiv_r16 : H::idiv_r8)); break;
    }
  }

  void Group4() {
    ReadModRm();
    RmOperand(1);
    const bool m = memory();
    if (reg_ == 0) Set(m ? H::inc_m8 : H::inc_r8, m ? K::kOther : K::kIncDecReg);
    else if (reg_ == 1) Set(m ? H::dec_m8 : H::dec_r8, m ? K::kDecMem : K::kIncDecReg);
    else Invalid();
  }

  void Group5() {
    ReadModRm();
    RmOperand(2);
    const bool m = memory();
    switch (reg_) {
      case 0: Set(m ? H::inc_m16 : H::inc_r16, m ? K::kOther : K::kIncDecReg); break;
      case 1: Set(m ? H::dec_m16 : H::dec_r16, m ? K::kDecMem : K::kIncDecReg); break;
      case 2: Set(m ? H::call_m16 : H::call_r16, K::kNearCall); EndsBlock(); break;
      case 3:
        if (!m) return Invalid();
        Memory(4);
        Set(H::call_far_m, K::kFarCall);
        EndsBlock();
        break;
      case 4: Set(m ? H::jmp_m16 : H::jmp_r16, K::kUnconditionalJump); EndsBlock(); break;
      case 5:
        if (!m) return Invalid();
        Memory(4);
        Set(H::jmp_far_m, K::kUnconditionalJump);
        EndsBlock();
        break;
      case 6:
      case 7:  // an alias of 6 on the 8086
        if (reg_ == 7 && !is_8086()) return Invalid();
        if (m) Set(H::push_m16, K::kPushMem);
        else {
          op().reg = Reg16Offset(rm_);
          Set(rm_ == kSP && model_.PushSp(2) == 0 ? H::push_sp_decremented : H::push_r16, K::kPushReg);
        }
        break;
    }
  }

  void StringOp(int opcode) {
    struct Form {
      H plain, repeated;
    };
    static constexpr Form kForms[16] = {
        {H::invalid, H::invalid}, {H::invalid, H::invalid},
        {H::invalid, H::invalid}, {H::invalid, H::invalid},
        {H::movs8, H::rep_movs8}, {H::movs16, H::rep_movs16},
        {H::cmps8, H::rep_cmps8}, {H::cmps16, H::rep_cmps16},
        {H::invalid, H::invalid}, {H::invalid, H::invalid},
        {H::stos8, H::rep_stos8}, {H::stos16, H::rep_stos16},
        {H::lods8, H::rep_lods8}, {H::lods16, H::rep_lods16},
        {H::scas8, H::rep_scas8}, {H::scas16, H::rep_scas16},
    };
    const Form& f = kForms[opcode - 0xA0];
    op().seg = DataSegment();
    op().sub = repeat_;
    if (!repeat_) {
      Set(f.plain, opcode == 0xAD ? K::kWordStringLoad : opcode == 0xAA ? K::kByteStringStore : K::kOther);
    } else {
      Set(f.repeated, opcode == 0xA5 ? K::kRepeatedWordMove : opcode == 0xAA ? K::kRepeatedByteStore : K::kOther);
    }
  }

  void IoStringOp(int opcode) {
    static constexpr H kPlain[4] = {H::ins8, H::ins16, H::outs8, H::outs16};
    static constexpr H kRepeated[4] = {H::rep_ins8, H::rep_ins16, H::rep_outs8, H::rep_outs16};
    op().seg = DataSegment();
    op().sub = repeat_;
    Set(repeat_ ? kRepeated[opcode - 0x6C] : kPlain[opcode - 0x6C]);
  }

  void Relative8(H handler, K kind) {
    const uint16_t rel = in_.SignedByte();
    op().imm = uint16_t(in_.pc() + rel);
    Set(handler, kind);
    EndsBlock();
  }
  void Relative16(H handler, K kind) {
    const uint16_t rel = in_.Word();
    op().imm = uint16_t(in_.pc() + rel);
    Set(handler, kind);
    EndsBlock();
  }

  void DecodeInstruction() {
    int opcode;
    for (;;) {
      opcode = in_.Byte();
      if (in_.failed()) return;
      d_.opcode = uint8_t(opcode);
      if (opcode == 0x26 || opcode == 0x2E || opcode == 0x36 || opcode == 0x3E) {
        segment_override_ = (opcode >> 3) & 3;
      } else if (opcode == 0xF2) {
        repeat_ = kRepeatWhileNotEqual;
      } else if (opcode == 0xF3) {
        repeat_ = kRepeatWhileEqual;
      } else if (opcode != 0xF0) {
        break;
      }
      ++d_.prefixes;
    }
    if (opcode < 0x40 && (opcode & 7) < 6) return Alu(opcode >> 3, opcode & 7);
    if (opcode >= 0x40 && opcode < 0x50) {
      op().rm = Reg16Offset(opcode & 7);
      return Set(opcode < 0x48 ? H::inc_r16 : H::dec_r16, K::kIncDecReg);
    }
    if (opcode >= 0x50 && opcode < 0x60) {
      op().reg = Reg16Offset(opcode & 7);
      if (opcode == 0x54 && model_.PushSp(2) == 0) return Set(H::push_sp_decremented, K::kPushReg);
      return opcode < 0x58 ? Set(H::push_r16, K::kPushReg) : Set(H::pop_r16, K::kPopReg);
    }
    // The 8086 reads 60h-6Fh as the conditional jumps 70h-7Fh.
    if (opcode >= (is_8086() ? 0x60 : 0x70) && opcode < 0x80) {
      return Relative8(Plus(H::jcc_0, opcode & 0x0F), K::kConditionalJump);
    }
    if (opcode >= 0x91 && opcode < 0x98) {
      op().reg = Reg16Offset(kAX);
      op().rm = Reg16Offset(opcode & 7);
      return Set(H::xchg_r16_r16, K::kExchangeRegs);
    }
    if (opcode >= 0xB0 && opcode < 0xC0) {
      const bool word = opcode >= 0xB8;
      op().rm = word ? Reg16Offset(opcode & 7) : Reg8Offset(opcode & 7);
      op().imm = word ? in_.Word() : uint16_t(in_.Byte());
      return Set(word ? H::mov_r16_imm : H::mov_r8_imm, K::kMoveRegImm);
    }
    if (opcode >= 0xD8 && opcode < 0xE0) {
      ReadModRm();
      return Set(model_.esc_completes() ? H::esc : H::no_coprocessor);
    }
    if (is_8086()) {
      // C0h, C1h, C8h and C9h are the returns C2h, C3h, CAh and CBh.
      if (opcode == 0xC0 || opcode == 0xC1 || opcode == 0xC8 || opcode == 0xC9) opcode |= 2;
    }
    switch (opcode) {
      case 0x06: case 0x0E: case 0x16: case 0x1E:
        op().sub = uint8_t(opcode >> 3);
        return Set(H::push_seg, K::kPushSeg);
      case 0x07: case 0x17: case 0x1F:
        op().sub = uint8_t(opcode >> 3);
        return Set(H::pop_seg, K::kPopSeg);
      case 0x27: return Set(H::daa);
      case 0x2F: return Set(H::das);
      case 0x37: return Set(H::aaa);
      case 0x3F: return Set(H::aas);
      case 0x60: return Set(H::pusha);
      case 0x61: return Set(H::popa);
      case 0x62:
        ReadModRm();
        if (!memory()) return Invalid();
        Memory(4);
        op().reg = Reg16Offset(reg_);
        return Set(H::bound);
      case 0x68:
        op().imm = in_.Word();
        return Set(H::push_imm, K::kPushImm);
      case 0x6A:
        op().imm = in_.SignedByte();
        return Set(H::push_imm, K::kPushImm);
      case 0x69: case 0x6B:
        ReadModRm();
        RmOperand(2);
        op().reg = Reg16Offset(reg_);
        op().imm = opcode == 0x69 ? in_.Word() : in_.SignedByte();
        return Set(memory() ? H::imul3_m16 : H::imul3_r16, K::kMultiply);
      case 0x6C: case 0x6D: case 0x6E: case 0x6F: return IoStringOp(opcode);
      case 0x80: case 0x81: case 0x82: case 0x83: return Group1(opcode == 0x82 ? 0x80 : opcode);
      case 0x84: case 0x85: {
        const bool word = opcode & 1;
        ReadModRm();
        RmOperand(word ? 2 : 1);
        op().reg = word ? Reg16Offset(reg_) : Reg8Offset(reg_);
        return Set(memory() ? (word ? H::test_m16_r16 : H::test_m8_r8) : (word ? H::test_r16_r16 : H::test_r8_r8));
      }
      case 0x86: case 0x87: {
        const bool word = opcode & 1;
        ReadModRm();
        RmOperand(word ? 2 : 1);
        op().reg = word ? Reg16Offset(reg_) : Reg8Offset(reg_);
        if (memory()) return Set(word ? H::xchg_m16_r16 : H::xchg_m8_r8);
        return Set(word ? H::xchg_r16_r16 : H::xchg_r8_r8, K::kExchangeRegs);
      }
      case 0x88: case 0x89: case 0x8A: case 0x8B: {
        const bool word = opcode & 1;
        const bool to_reg = opcode & 2;
        ReadModRm();
        const uint8_t reg = word ? Reg16Offset(reg_) : Reg8Offset(reg_);
        if (!memory()) {
          const uint8_t rm = word ? Reg16Offset(rm_) : Reg8Offset(rm_);
          op().rm = to_reg ? reg : rm;
          op().reg = to_reg ? rm : reg;
          return Set(word ? H::mov_r16_r16 : H::mov_r8_r8, K::kMoveRegReg);
        }
        Memory(word ? 2 : 1);
        op().reg = reg;
        if (to_reg) return Set(word ? H::mov_r16_m16 : H::mov_r8_m8, K::kMoveRegMem);
        return Set(word ? H::mov_m16_r16 : H::mov_m8_r8, K::kMoveMemReg);
      }
      case 0x8C:
        ReadModRm();
        if (is_8086()) reg_ &= 3;  // the 8086 reads two bits of the segment register field
        if (reg_ > 3) return Invalid();
        RmOperand(2);
        op().sub = reg_;
        return memory() ? Set(H::mov_m16_seg, K::kMoveMemSeg) : Set(H::mov_r16_seg, K::kMoveRegSeg);
      case 0x8D:
        ReadModRm();
        if (!memory()) return Invalid();
        op().reg = Reg16Offset(reg_);
        return Set(H::lea, K::kLoadEffectiveAddress);
      case 0x8E:
        ReadModRm();
        if (is_8086()) reg_ &= 3;
        if (reg_ > 3 || reg_ == kCS) return Invalid();
        RmOperand(2);
        op().sub = reg_;
        return memory() ? Set(H::mov_seg_m16, K::kMoveSegMem) : Set(H::mov_seg_r16, K::kMoveSegReg);
      case 0x8F:
        ReadModRm();
        if (reg_ != 0 && !is_8086()) return Invalid();  // the 8086 ignores the reg field
        RmOperand(2);
        if (memory()) return Set(H::pop_m16, K::kPopMem);
        op().reg = Reg16Offset(rm_);
        return Set(H::pop_r16, K::kPopReg);
      case 0x90: return Set(H::nop);
      case 0x98: return Set(H::cbw);
      case 0x99: return Set(H::cwd);
      case 0x9A:
        op().imm = in_.Word();
        op().imm2 = in_.Word();
        Set(H::call_far, K::kFarCall);
        return EndsBlock();
      case 0x9B: return Set(H::nop);
      case 0x9C: return Set(H::pushf);
      case 0x9D: return Set(H::popf);
      case 0x9E: return Set(H::sahf);
      case 0x9F: return Set(H::lahf);
      case 0xA0: case 0xA1: case 0xA2: case 0xA3: {
        const bool word = opcode & 1;
        Direct(in_.Word());
        Memory(word ? 2 : 1);
        op().reg = word ? Reg16Offset(kAX) : Reg8Offset(kAL);
        if (opcode < 0xA2) return Set(word ? H::mov_r16_m16 : H::mov_r8_m8, K::kMoveRegMem);
        return Set(word ? H::mov_m16_r16 : H::mov_m8_r8, K::kMoveMemReg);
      }
      case 0xA4: case 0xA5: case 0xA6: case 0xA7:
      case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF:
        return StringOp(opcode);
      case 0xA8:
        op().rm = Reg8Offset(kAL);
        op().imm = uint16_t(in_.Byte());
        return Set(H::test_r8_imm);
      case 0xA9:
        op().rm = Reg16Offset(kAX);
        op().imm = in_.Word();
        return Set(H::test_r16_imm);
      case 0xC0: case 0xC1: case 0xD0: case 0xD1: case 0xD2: case 0xD3: return Shift(opcode);
      case 0xC2:
        op().imm = in_.Word();
        Set(H::ret_near, K::kNearReturn);
        return EndsBlock();
      case 0xC3:
        Set(H::ret_near, K::kNearReturn);
        return EndsBlock();
      case 0xC4: case 0xC5:
        ReadModRm();
        if (!memory()) return Invalid();
        Memory(4);
        op().reg = Reg16Offset(reg_);
        op().sub = opcode == 0xC4 ? kES : kDS;
        return Set(H::load_far_pointer);
      case 0xC6: case 0xC7: {
        const bool word = opcode & 1;
        ReadModRm();
        if (reg_ != 0 && !is_8086()) return Invalid();
        RmOperand(word ? 2 : 1);
        op().imm = word ? in_.Word() : uint16_t(in_.Byte());
        if (memory()) return Set(word ? H::mov_m16_imm : H::mov_m8_imm, K::kMoveMemImm);
        return Set(word ? H::mov_r16_imm : H::mov_r8_imm, K::kMoveRegImm);
      }
      case 0xC8:
        op().imm = in_.Word();
        op().imm2 = uint16_t(in_.Byte());
        return Set(H::enter, K::kFrameEnter);
      case 0xC9: return Set(H::leave, K::kFrameLeave);
      case 0xCA:
        op().imm = in_.Word();
        Set(H::ret_far, K::kFarReturn);
        return EndsBlock();
      case 0xCB:
        Set(H::ret_far, K::kFarReturn);
        return EndsBlock();
      case 0xCC:
        op().imm = 3;
        Set(H::int_n);
        return EndsBlock();
      case 0xCD:
        op().imm = uint16_t(in_.Byte());
        Set(H::int_n);
        return EndsBlock();
      case 0xCE:
        Set(H::into);
        return EndsBlock();
      case 0xCF:
        Set(H::iret);
        return EndsBlock();
      case 0xD4:
        op().imm = uint16_t(in_.Byte());
        return Set(H::aam);
      case 0xD5:
        op().imm = uint16_t(in_.Byte());
        return Set(H::aad);
      case 0xD6: return Set(H::salc);
      case 0xD7:
        op().seg = DataSegment();
        return Set(H::xlat);
      case 0xE0: return Relative8(H::loopnz, K::kLoop);
      case 0xE1: return Relative8(H::loopz, K::kLoop);
      case 0xE2: return Relative8(H::loop, K::kLoop);
      case 0xE3: return Relative8(H::jcxz, K::kConditionalJump);
      case 0xE4: case 0xE5: case 0xE6: case 0xE7: {
        op().imm = uint16_t(in_.Byte());
        static constexpr H kForms[4] = {H::in8_imm, H::in16_imm, H::out8_imm, H::out16_imm};
        return Set(kForms[opcode - 0xE4]);
      }
      case 0xE8: return Relative16(H::call_near, K::kNearCall);
      case 0xE9: return Relative16(H::jmp_near, K::kUnconditionalJump);
      case 0xEA:
        op().imm = in_.Word();
        op().imm2 = in_.Word();
        Set(H::jmp_far, K::kUnconditionalJump);
        return EndsBlock();
      case 0xEB: return Relative8(H::jmp_near, K::kUnconditionalJump);
      case 0xEC: return Set(H::in8_dx);
      case 0xED: return Set(H::in16_dx);
      case 0xEE: return Set(H::out8_dx);
      case 0xEF: return Set(H::out16_dx);
      case 0xF4:
        Set(H::hlt);
        return EndsBlock();
      case 0xF5: return Set(H::cmc);
      case 0xF6: case 0xF7: return Group3(opcode);
      case 0xF8: return Set(H::clc);
      case 0xF9: return Set(H::stc);
      case 0xFA: return Set(H::cli);
      case 0xFB: return Set(H::sti);
      case 0xFC: return Set(H::cld);
      case 0xFD: return Set(H::std);
      case 0xFE: return Group4();
      case 0xFF: return Group5();
      default: return Invalid();
    }
  }

  bool is_8086() const { return set_ == ProcessorModel::InstructionSet::k8086; }

  InstructionReader in_;
  const ProcessorModel& model_;
  const ProcessorModel::InstructionSet set_;
  DecodedInstruction d_;
  int segment_override_ = -1;
  uint8_t repeat_ = 0;
  uint8_t mod_ = 3, reg_ = 0, rm_ = 0;
};

}  // namespace

DecodedInstruction Decode(const CodeWindow& code, uint16_t ip, const ProcessorModel& model) {
  return InstructionDecoder(code, ip, model).Run();
}

}  // namespace vt::cpu
