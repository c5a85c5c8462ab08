#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/memory/far_ptr.h"
#include "platform/memory/memory_fault.h"
#include "platform/memory/shared_machine_state.h"

namespace vt {

// The PC's memory: one shared mapping (memfd) that child programs attach to, so a
// pointer printed by one program is valid in another. Layout of the mapping:
// [0, size) guest memory (1 MiB conventional/upper, 64 KiB HMA, extended), then one
// hidden page of machine-wide state that only the platform reads.
class MachineMemory {
 public:
  static constexpr uint32_t kOneMiB = 0x100000;
  static constexpr uint32_t kHmaEnd = 0x110000;
  static constexpr uint32_t kMaxExtended = 64u << 20;
  // Hidden machine-wide state after guest memory: the state record, then the profile text.
  static constexpr uint32_t kStatePage = 65536;
  static constexpr uint32_t kProfileTextOffset = 4096;

  // A new machine with `extended_bytes` of memory above the HMA.
  explicit MachineMemory(uint32_t extended_bytes);
  // Attaches to the machine of another process through an inherited descriptor.
  static MachineMemory Attach(int fd);
  MachineMemory(MachineMemory&& other) noexcept;
  MachineMemory& operator=(MachineMemory&&) = delete;
  MachineMemory(const MachineMemory&) = delete;
  ~MachineMemory();

  int fd() const { return fd_; }
  uint32_t size() const { return size_; }
  uint8_t* base() { return base_; }
  const uint8_t* base() const { return base_; }
  SharedMachineState& state() { return *state_; }
  // The machine profile as TOML text, written by the owner for attached programs.
  std::string ProfileText() const;
  void SetProfileText(const std::string& text);

  bool a20() const;
  void SetA20(bool enabled);
  // A machine without an HMA (the 8086 family's 20 address lines): the 64 KiB above
  // 1 MiB become the first 64 KiB again, so an address past FFFFFh wraps to 0.
  void WrapAtOneMiB();

  // Linear address of a far pointer, through the A20 gate.
  uint32_t Linear(FarPtr p) const { return p.Linear() & AddressMask(); }
  // What the A20 gate leaves of a linear address: all of it, or its low 20 bits.
  uint32_t AddressMask() const { return A20Enabled() ? 0xFFFFFFFFu : 0xFFFFFu; }

  // Checked host view of `length` bytes at a linear address.
  uint8_t* Span(uint32_t linear, uint32_t length) {
    Check(linear, length);
    return base_ + linear;
  }
  const uint8_t* Span(uint32_t linear, uint32_t length) const {
    Check(linear, length);
    return base_ + linear;
  }
  uint8_t* Span(FarPtr p, uint32_t length) { return Span(Linear(p), length); }

  // Typed view of a record in machine memory: for packed records (alignment 1) and
  // fields the program itself placed; a value at an address from outside is read with
  // Read/Write.
  template <class T>
  T& at(FarPtr p) {
    static_assert(std::is_trivially_copyable_v<T>);
    return *reinterpret_cast<T*>(Span(Linear(p), sizeof(T)));
  }
  template <class T>
  T& AtLinear(uint32_t linear) {
    static_assert(std::is_trivially_copyable_v<T>);
    return *reinterpret_cast<T*>(Span(linear, sizeof(T)));
  }

  // Word and byte access that takes no alignment for granted (DOS data is packed:
  // a module's variable may lie at an odd address).
  template <class T>
  T Read(FarPtr p) const {
    return Read<T>(Linear(p));
  }
  template <class T>
  void Write(FarPtr p, T value) {
    Write<T>(Linear(p), value);
  }
  template <class T>
  T Read(uint32_t linear) const {
    T value;
    std::memcpy(&value, Span(linear, sizeof(T)), sizeof(T));
    return value;
  }
  template <class T>
  void Write(uint32_t linear, T value) {
    std::memcpy(Span(linear, sizeof(T)), &value, sizeof(T));
  }

  // The bytes of a NUL-terminated text at p, at most max_length long, checked.
  const char* CString(FarPtr p, uint32_t max_length = 0xFFFF) const;

  // Linear address of a host pointer into the mapping; faults outside it.
  uint32_t LinearOf(const void* host) const;
  // Normalised far pointer to a host address inside conventional memory or the HMA.
  FarPtr FarOf(const void* host) const;

 private:
  MachineMemory(int fd, uint32_t size, bool creator);
  bool A20Enabled() const { return state_->a20.load(std::memory_order_relaxed) != 0; }
  void Check(uint32_t linear, uint32_t length) const {
    if (length > size_ || linear > size_ - length) throw MemoryFault(linear, length);
  }

  int fd_ = -1;
  uint32_t size_ = 0;
  uint8_t* base_ = nullptr;
  SharedMachineState* state_ = nullptr;
};

}  // namespace vt
