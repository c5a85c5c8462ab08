#pragma once
#include <cstdint>

#include "platform/cpu/decoded_op.h"
#include "platform/cpu/processor_model.h"

namespace vt::cpu {

// The bytes an instruction may be fetched from: offsets 0..limit of a code segment at
// `base` in `memory` (checked by whoever made the window).
struct CodeWindow {
  const uint8_t* memory = nullptr;
  uint32_t base = 0;
  uint32_t limit = 0xFFFF;

  int At(uint32_t offset) const { return offset <= limit ? memory[base + offset] : -1; }
};

// How an effective address is formed, as its cost on the 8086 family depends on it:
// base and index register pairs BP+DI and BX+SI are the faster.
enum class AddressKind : uint8_t {
  kNoAddress,
  kDisplacement,
  kBaseOrIndex,
  kBaseIndexFast,
  kBaseIndexSlow,
  kDisplacementBaseOrIndex,
  kDisplacementBaseIndexFast,
  kDisplacementBaseIndexSlow,
};

struct DecodedInstruction {
  HandlerId handler = HandlerId::invalid;
  Op op;
  uint8_t memory_size = 0;     // bytes of the memory operand; 0 without one
  bool ends_block = false;     // a control transfer, or an instruction that stops the run
  // What the cycle columns need beyond the form: the opcode byte, the
  // prefix bytes, and the kind of effective address (kNoAddress: none, or direct).
  uint8_t opcode = 0;
  uint8_t prefixes = 0;
  AddressKind address = AddressKind::kNoAddress;
};

// The memory-operand forms whose address is the displacement alone, as their plain form.
inline HandlerId PlainForm(HandlerId h) {
  constexpr uint16_t first = uint16_t(HandlerId::alu_m8_r8_0_d), last = uint16_t(HandlerId::pop_m16_d);
  constexpr uint16_t shift = first - uint16_t(HandlerId::alu_m8_r8_0);
  return uint16_t(h) >= first && uint16_t(h) <= last ? HandlerId(uint16_t(h) - shift) : h;
}

// Decodes the x86-16 instruction (8086 to 80286 real and protected mode, without the
// system instructions) at `ip` as `model` reads it. An instruction outside the window
// decodes to a fetch fault, an unknown one to an invalid-opcode fault, both raised when
// executed.
DecodedInstruction Decode(const CodeWindow& code, uint16_t ip, const ProcessorModel& model);

}  // namespace vt::cpu
