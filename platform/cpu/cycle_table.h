#pragma once
#include <cstdint>

#include "platform/cpu/cpu_state.h"
#include "platform/cpu/decoded_op.h"
#include "platform/cpu/decoder.h"
#include "platform/cpu/processor_model.h"

namespace vt::cpu {

// The timing columns: the 8088 and 80188 take their 16-bit twin's column plus the
// byte-wide bus; the NEC V20 and V30 take the 80186's (no tables of their own here).
enum class CycleColumn : uint8_t { k8086, k80186, k80286, k80386, k80486 };
constexpr unsigned kCycleColumns = 5;
CycleColumn ColumnOf(const ProcessorModel& model);

// What one decoded instruction costs in processor clocks: a static part, and what
// the rest depends on when it runs.
struct OpTiming {
  enum class Dynamic : uint8_t {
    kNone,
    kTaken,        // `extra` when the branch (or INTO's interrupt) is taken
    kCount,        // `extra` per bit of the shift count in CL
    kRepeat,       // `extra` per element, CX elements (REPE/REPNE: up to CX)
  };
  uint16_t clocks = 0;
  uint16_t extra = 0;
  HandlerId form = HandlerId::continue_;
  Dynamic dynamic = Dynamic::kNone;
  // Word transfers at the effective address and at SS:SP; each costs `odd_word`
  // more when the address is odd (the 8086's bus moves a word at an odd address in
  // two cycles).
  uint8_t address_words = 0;
  uint8_t stack_words = 0;
  uint8_t odd_word = 0;
  // String word forms: each element's word at DS:SI (bit 0) and ES:DI (bit 1).
  uint8_t string_words = 0;
  bool port_word_at_dx = false;  // IN or OUT of a word at port DX
};

// The timing of `d` on `model` (clocks of the form's column, its effective address and
// prefixes, the byte-wide bus of the 8088 and 80188).
OpTiming TimingOf(const DecodedInstruction& d, const ProcessorModel& model);

// Whether the branch `form` takes, from the state before it runs.
bool BranchTaken(HandlerId form, const CpuState& s);

// The clocks a string form spends per element (a repeat's, or its one), from the
// state before it runs.
inline uint32_t PerElement(const OpTiming& t, const CpuState& s) {
  uint32_t c = t.dynamic == OpTiming::Dynamic::kRepeat ? t.extra : 0;
  if (t.string_words && t.odd_word) {
    c += (t.string_words & 1) && (s.regs[kSI] & 1) ? t.odd_word : 0;
    c += (t.string_words & 2) && (s.regs[kDI] & 1) ? t.odd_word : 0;
  }
  return c;
}

// The clocks of `op` with timing `t`, from the state before it runs.
inline uint32_t CyclesBefore(const OpTiming& t, const Op& op, const CpuState& s) {
  uint32_t c = t.clocks;
  switch (t.dynamic) {
    case OpTiming::Dynamic::kNone: break;
    case OpTiming::Dynamic::kTaken: c += BranchTaken(t.form, s) ? t.extra : 0; break;
    case OpTiming::Dynamic::kCount: c += t.extra * uint32_t(uint8_t(s.regs[kCX]) & op.imm); break;
    case OpTiming::Dynamic::kRepeat: c += PerElement(t, s) * uint32_t(s.regs[kCX]); break;
  }
  if (t.string_words && t.dynamic != OpTiming::Dynamic::kRepeat) c += PerElement(t, s);
  if (t.port_word_at_dx && (s.regs[kDX] & 1)) c += t.odd_word;
  if (t.odd_word) {
    const uint16_t address = uint16_t(s.regs[op.base / 2] + s.regs[op.index / 2] + op.disp);
    if (t.address_words && (address & 1)) c += t.odd_word * t.address_words;
    if (t.stack_words && (s.regs[kSP] & 1)) c += t.odd_word * t.stack_words;
  }
  return c;
}

// What an exception `vector` raised by the instruction of timing `t` adds to the clocks
// charged for it before it ran: entering the handler through the vector table. The
// 8086 finds most divide errors before dividing and ends the division there; IDIV's
// quotient out of the signed range (`late_division`) only after it.
int32_t FaultCycles(const OpTiming& t, uint8_t vector, bool late_division, const ProcessorModel& model);

}  // namespace vt::cpu
