#pragma once
#include <cstdint>
#include <vector>

#include "platform/cpu/regs.h"
#include "platform/memory/far_ptr.h"

namespace vt {

class Machine;

// An XMS 3.0 driver over the machine's extended memory: found through INT 2Fh 4300h
// (AL = 80h) and 4310h (ES:BX = the far entry point), called at the entry with AH =
// the function. Success is AX = 1; a failure is AX = 0 with the published error code
// in BL. Extended memory blocks (09h-0Fh) come from the memory above the HMA and the
// RAM disk, in KB; the HMA (01h, 02h), the A20 gate (03h-07h), moves (0Bh) and upper
// memory blocks (10h, 11h) complete the set.
class XmsDriver {
 public:
  struct Config {
    uint32_t pool_base;      // linear, KB-aligned
    uint32_t pool_kb;
    uint32_t free_kb;        // the rest is held by handles already in use (at the top)
    uint16_t handles;
    uint16_t free_handles;
    uint16_t umb_kb;         // one upper memory block region at D000h
  };
  // The entry point's fixed address, beside the built-in vectors.
  static constexpr FarProc kEntry{0xD100, 0xF000};

  XmsDriver(Machine& machine, const Config& config);
  // Hooks INT 2Fh and registers the entry point.
  void Install();

 private:
  struct Handle {
    bool used = false;
    uint32_t base = 0;  // linear
    uint32_t kb = 0;
    uint8_t locks = 0;
  };
  struct Umb {
    uint16_t segment;
    uint16_t paragraphs;
    bool used;
  };

  static void Multiplex(Regs& r);
  static void Entry(Regs& r);
  void Call(Regs& r);

  void Version(Regs& r);
  void RequestHma(Regs& r);
  void ReleaseHma(Regs& r);
  void SetA20(Regs& r, bool global, bool enable);
  void QueryA20(Regs& r);
  void QueryFree(Regs& r);
  void Allocate(Regs& r);
  void Free(Regs& r);
  void Move(Regs& r);
  void Lock(Regs& r);
  void Unlock(Regs& r);
  void HandleInfo(Regs& r);
  void Reallocate(Regs& r);
  void RequestUmb(Regs& r);
  void ReleaseUmb(Regs& r);

  Handle* Find(uint16_t handle);
  uint16_t FreeHandles() const;
  // Free extents of the pool as (base, kb), in address order.
  std::vector<std::pair<uint32_t, uint32_t>> FreeExtents(const Handle* ignore = nullptr) const;
  // Linear address of a move operand: a handle's block, or with handle 0 a real-mode
  // far pointer; false when the range falls outside it.
  bool MoveAddress(uint16_t handle, uint32_t offset, uint32_t length, uint32_t* linear);

  Machine& machine_;
  uint32_t pool_base_;
  uint32_t pool_kb_;
  std::vector<Handle> handles_;
  std::vector<Umb> umbs_;
  bool hma_used_ = false;
  uint16_t local_a20_ = 0;
  bool global_a20_ = false;
};

}  // namespace vt
