#pragma once
#include <cstdint>

namespace vt::cpu {

// A segment descriptor of 16-bit protected mode as it lies in a descriptor table.
#pragma pack(push, 1)
struct SegmentDescriptor {
  static constexpr uint8_t kPresent = 0x80;
  static constexpr uint8_t kSegment = 0x10;     // code or data (not a system descriptor)
  static constexpr uint8_t kCode = 0x08;
  static constexpr uint8_t kConforming = 0x04;  // code
  static constexpr uint8_t kExpandDown = 0x04;  // data
  static constexpr uint8_t kReadable = 0x02;    // code
  static constexpr uint8_t kWritable = 0x02;    // data
  static constexpr uint8_t kAccessed = 0x01;
  // Access bytes of the descriptors the extender makes (privilege 0).
  static constexpr uint8_t kDataAccess = kPresent | kSegment | kWritable;
  static constexpr uint8_t kCodeAccess = kPresent | kSegment | kCode | kReadable;

  uint16_t limit = 0;
  uint8_t base_low[3] = {0, 0, 0};
  uint8_t access = 0;
  uint16_t reserved = 0;

  uint32_t base() const { return base_low[0] | base_low[1] << 8 | uint32_t(base_low[2]) << 16; }
  void set_base(uint32_t b) {
    base_low[0] = uint8_t(b);
    base_low[1] = uint8_t(b >> 8);
    base_low[2] = uint8_t(b >> 16);
  }
  uint8_t dpl() const { return (access >> 5) & 3; }
  bool present() const { return access & kPresent; }
  bool is_segment() const { return access & kSegment; }
  bool is_code() const { return is_segment() && (access & kCode); }
  bool is_data() const { return is_segment() && !(access & kCode); }
};
#pragma pack(pop)
static_assert(sizeof(SegmentDescriptor) == 8);

// Selector fields.
constexpr uint16_t SelectorIndex(uint16_t selector) { return selector & 0xFFF8; }
constexpr bool SelectorInLdt(uint16_t selector) { return selector & 4; }
constexpr uint8_t SelectorRpl(uint16_t selector) { return selector & 3; }
constexpr bool IsNullSelector(uint16_t selector) { return (selector & 0xFFFC) == 0; }

}  // namespace vt::cpu
