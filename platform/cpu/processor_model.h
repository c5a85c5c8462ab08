#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vt {

// The processor the profile names, as far as a program tells processors apart by their
// behaviour (no identification instruction): what PUSH SP stores, which FLAGS bits
// survive a POPF, whether EFLAGS' alignment check bit can be changed, whether shift
// counts are masked to 5 bits, whether a repeated string instruction with a segment
// prefix loses its repeat when an interrupt breaks in, and the length of the prefetch
// queue.
class ProcessorModel {
 public:
  enum Kind : uint8_t { k8086, k8088, kV30, kV20, k80186, k80188, k80286, k80386, k80486 };
  // The instructions a model decodes in 16-bit code: the 8086's, the 80186's (the NEC
  // V20/V30 too), or the 80286's (and, for 16-bit code here, the 80386's and 80486's).
  enum class InstructionSet : uint8_t { k8086, k80186, k80286 };

  explicit ProcessorModel(Kind kind) : kind_(kind) {}
  // The profile's names: "8086", "8088", "V30", "V20", "80186", "80188", "80286",
  // "80386", "80486".
  static std::optional<ProcessorModel> FromName(const std::string& name);

  Kind kind() const { return kind_; }
  bool has_protected_mode() const { return kind_ >= k80286; }
  InstructionSet instruction_set() const {
    return kind_ >= k80286 ? InstructionSet::k80286 : is_8086() ? InstructionSet::k8086 : InstructionSet::k80186;
  }
  // The Intel 8086 and 8088 themselves.
  bool is_8086() const { return kind_ == k8086 || kind_ == k8088; }
  bool is_nec() const { return kind_ == kV20 || kind_ == kV30; }
  // Shift and rotate counts taken modulo 32 (80186, 80188, 80286 on); the 8086 family
  // and the NEC chips shift by all of CL.
  bool masks_shift_count() const { return !is_8086() && !is_nec(); }
  // FLAGS bits 12-15 read as 1 on the 8086 family and the 80186.
  uint16_t fixed_flags() const { return kind_ < k80286 ? 0xF000 : 0; }
  // IOPL and NT stay clear in real mode whatever POPF or IRET loads: the 8086 family
  // has no such bits, the 80286 keeps them at 0 outside protected mode.
  bool clears_iopl_in_real_mode() const { return kind_ <= k80286; }
  // A divide error pushes the address of the next instruction (8086 family) or of the
  // faulting one (80286 on).
  bool divide_error_at_next_instruction() const { return kind_ < k80286; }
  // IDIV's quotient of exactly -80h or -8000h: a divide error on the 8086 and 8088.
  bool idiv_refuses_most_negative() const { return is_8086(); }
  // DAA and DAS compare AL with 9Fh instead of 99h after a low-digit adjust (8086, 8088).
  bool decimal_adjust_8086() const { return is_8086(); }
  // AAA and AAS add or subtract 106h to AX as a word (80286 on); the 8086 family steps
  // AL and AH apart.
  bool ascii_adjust_word() const { return kind_ >= k80286; }
  // AAM and AAD ignore their immediate and work in base 10 (NEC V20, V30).
  bool decimal_base_fixed() const { return is_nec(); }
  // A real-mode stack overrun raises #GP rather than #SS (80286).
  bool stack_overrun_is_general_protection() const { return kind_ == k80286; }
  // A string instruction whose word operand overruns its segment in real mode steps SI,
  // DI and CX, and POP m16 SP, before the fault is taken (80286).
  bool steps_before_operand_fault() const { return kind_ == k80286; }
  // The 64 KiB above 1 MiB exist (80286 on); below, the address bus wraps at 1 MiB.
  bool has_hma() const { return kind_ >= k80286; }
  // ESC without a coprocessor completes as a no-op (8086 to 80286); the 80386 and
  // 80486 raise the no-coprocessor fault.
  bool esc_completes() const { return kind_ <= k80286; }
  bool has_32bit() const { return kind_ >= k80386; }
  // KB of memory the address bus reaches: 1 MiB on the 8086 family (20 bits), 16 MiB
  // on the 80286 (24 bits), 4 GiB from the 80386 on.
  uint32_t AddressableKb() const { return kind_ >= k80386 ? 4u * 1024 * 1024 : kind_ == k80286 ? 16u * 1024 : 1024u; }

  // The word PUSH SP stores: SP after the decrement on the 8086 family, SP before it
  // from the 80286 on.
  uint16_t PushSp(uint16_t sp) const { return kind_ >= k80286 ? sp : uint16_t(sp - 2); }
  // FLAGS as read back after POPF of `value` in real mode: bits 12-15 always set on
  // the 8086 family and 80186; bits 12-15 always clear on the 80286; the 80386 and
  // 80486 keep bits 12-14 and clear 15.
  uint16_t FlagsAfterPopf(uint16_t value) const;
  // EFLAGS after writing `value` with POPFD: the alignment check bit (18) sticks at 0
  // on the 80386. Only for 32-bit processors.
  uint32_t EflagsAfterPopfd(uint32_t value) const;
  // SHL of a word by CL: the 80186 family and later mask the count to 5 bits.
  uint16_t ShiftLeft(uint16_t value, uint8_t count) const;
  // CX after REP LODSB with a segment prefix and CX = `count`, when an interrupt came
  // during it: the 8086 and 8088 resume at the segment prefix and drop the repeat, so
  // the count stops where the interrupt came (`done` elements in); the rest finish it.
  uint16_t CxAfterInterruptedRepLods(uint16_t count, uint16_t done) const;
  // Bytes of code the processor has fetched ahead of the instruction it executes.
  unsigned PrefetchQueueBytes() const;

 private:
  Kind kind_;
};

}  // namespace vt
