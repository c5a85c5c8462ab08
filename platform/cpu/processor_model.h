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

  explicit ProcessorModel(Kind kind) : kind_(kind) {}
  // The profile's names: "8086", "8088", "V30", "V20", "80186", "80188", "80286",
  // "80386", "80486".
  static std::optional<ProcessorModel> FromName(const std::string& name);

  Kind kind() const { return kind_; }
  bool has_protected_mode() const { return kind_ >= k80286; }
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
