#pragma once
#include <cstdint>

#include "platform/cpu/processor_model.h"

namespace vt {

class Machine;
enum class AdapterKind : uint8_t;

// What a memory transfer reaches; its wait states and bus width depend on it.
enum class MemoryRegion : uint8_t { kConventional, kVideo, kRom, kExtended };
enum class StringOp : uint8_t { kStos, kLods, kMovs };
// Who makes a block move between conventional and extended memory.
enum class BlockMover : uint8_t { kBiosInt15, kXmsDriver };

// The period cost of memory and port work done by host code on the machine's behalf,
// in the processor's clocks: the model's instruction timings (which assume memory
// without wait states at the processor's own bus width), plus, per bus transfer, the
// wait states of the region reached and the extra transfers of a narrower bus, plus the
// PC/XT's DRAM refresh. docs/period-memory.md gives every figure and its source.
class PeriodMemory {
 public:
  PeriodMemory(ProcessorModel model, uint32_t cpu_hz, AdapterKind video);
  // The machine's processor, clock rate and active display adapter.
  static PeriodMemory Of(Machine& machine);

  static MemoryRegion RegionOf(uint32_t linear);

  // One repeated string instruction over `count` elements of `width` bytes (1, 2, 4);
  // `source` is read by lods and movs, `destination` written by stos and movs.
  uint64_t StringCycles(StringOp op, unsigned width, uint64_t count, MemoryRegion source,
                        MemoryRegion destination) const;
  // One IN or OUT of `bytes` (1 or 2) at a port on the expansion bus.
  uint64_t PortCycles(bool write, unsigned bytes) const;
  // A move of `bytes` (even) between conventional and extended memory, set-up included.
  uint64_t BlockMoveCycles(BlockMover mover, uint64_t bytes, MemoryRegion source, MemoryRegion destination) const;

 private:
  // Transfers of an element of `width` bytes on the bus of `region`.
  unsigned Transfers(MemoryRegion region, unsigned width) const;
  // Clocks of one transfer on `region` beyond the processor's zero-wait bus cycle.
  uint32_t WaitClocks(MemoryRegion region) const;
  // Clocks of the transfers an element makes beyond the one the timings count.
  uint64_t AccessClocks(MemoryRegion region, unsigned width) const;
  // The DRAM refresh's share of `cycles` of bus-bound work (PC/XT class).
  uint64_t RefreshClocks(uint64_t cycles) const;

  ProcessorModel model_;
  uint32_t cpu_hz_;
  AdapterKind video_;
};

// Charges the machine's period clock for a string instruction whose source and
// destination start at these linear addresses (one unused by stos or lods). Called
// only on the period clock: the callers test MemoryBus::ChargesPeriod first.
void ChargePeriodString(StringOp op, unsigned width, uint64_t count, uint32_t source, uint32_t destination);
// The same for one port access (IN or OUT of `bytes`); platform/time/period_ports.h
// has the test of the clock in front of it.
void ChargePeriodPort(Machine& machine, bool write, unsigned bytes);

}  // namespace vt
