#pragma once
#include <cstdint>
#include <xbyak/xbyak.h>

namespace vt::cpu {

// The host registers of translated code, the same in every block and in the entry and
// exit sequences (platform/cpu/translation_area.cpp): guest AX CX DX BX in rax rcx rdx
// rbx (so that AH..BH exist), SP in r8, BP SI DI in rbp rsi rdi, and fixed roles for
// r9 and r12..r15. r10 and r11 are free scratch.
class RegisterMap {
 public:
  static constexpr Xbyak::Reg64 kFlags{Xbyak::Operand::R9};  // packed (packed_flags)
  static constexpr Xbyak::Reg64 kReturnGuess{Xbyak::Operand::R12};  // the top entry of the ring
  static constexpr Xbyak::Reg64 kCodeMap{Xbyak::Operand::R13};  // a byte per paragraph
  static constexpr Xbyak::Reg64 kState{Xbyak::Operand::R14};  // the CpuState
  static constexpr Xbyak::Reg64 kMemory{Xbyak::Operand::R15};  // guest address 0

  // Guest registers by their offset in the register file (AX at 0, CX at 2, ...; the
  // byte registers AL at 0, AH at 1, CL at 2, ...).
  static const Xbyak::Reg16& Word(uint8_t offset) { return kGuest16[offset / 2]; }
  static const Xbyak::Reg32& Dword(uint8_t offset) { return kGuest32[offset / 2]; }
  static Xbyak::Reg8 Byte(uint8_t offset) { return Xbyak::Reg8((offset & 1) ? 4 + offset / 2 : offset / 2); }

  // All eight guest registers from the state into their host registers, and back.
  static void Load(Xbyak::CodeGenerator& gen);
  static void Store(Xbyak::CodeGenerator& gen);

 private:
  static constexpr Xbyak::Reg32 kGuest32[8] = {Xbyak::util::eax, Xbyak::util::ecx, Xbyak::util::edx,
                                                Xbyak::util::ebx, Xbyak::util::r8d, Xbyak::util::ebp,
                                                Xbyak::util::esi, Xbyak::util::edi};
  static constexpr Xbyak::Reg16 kGuest16[8] = {Xbyak::util::ax,  Xbyak::util::cx, Xbyak::util::dx,
                                                Xbyak::util::bx,  Xbyak::util::r8w, Xbyak::util::bp,
                                                Xbyak::util::si,  Xbyak::util::di};
};

}  // namespace vt::cpu
