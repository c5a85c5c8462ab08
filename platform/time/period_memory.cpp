#include "platform/time/period_memory.h"

#include "platform/devices/video_system.h"
#include "platform/machine.h"
#include "platform/time/machine_clock.h"

namespace vt {
namespace {

// A repeated string instruction: clocks before the first element, and per element,
// with each of its transfers at the processor's bus width and no wait states.
struct RepTiming {
  uint16_t setup;
  uint16_t per_element;
};

struct ModelTiming {
  RepTiming stos, lods, movs;
  uint8_t in, out;     // IN AL,DX and OUT DX,AL
  uint8_t bus_cycle;   // clocks of a bus transfer without wait states
  uint8_t bus_bytes;   // width of the processor's data bus
  uint8_t ram_waits;   // wait states of the main memory (conventional and extended)
};

constexpr ModelTiming k8086{{9, 10}, {9, 13}, {9, 17}, 8, 8, 4, 2, 0};
constexpr ModelTiming k8088{{9, 10}, {9, 13}, {9, 17}, 8, 8, 4, 1, 0};
constexpr ModelTiming k80186{{6, 9}, {6, 11}, {8, 8}, 8, 7, 4, 2, 0};
constexpr ModelTiming k80188{{6, 9}, {6, 11}, {8, 8}, 8, 7, 4, 1, 0};
constexpr ModelTiming k80286{{4, 3}, {5, 4}, {5, 4}, 5, 3, 2, 2, 1};
constexpr ModelTiming k80386{{5, 5}, {5, 6}, {7, 4}, 13, 11, 2, 4, 1};
constexpr ModelTiming k80486{{7, 4}, {7, 4}, {12, 3}, 14, 16, 2, 4, 1};

const ModelTiming& TimingOf(ProcessorModel::Kind kind) {
  switch (kind) {
    case ProcessorModel::k8086: return k8086;
    case ProcessorModel::k8088: return k8088;
    case ProcessorModel::kV30:
    case ProcessorModel::k80186: return k80186;
    case ProcessorModel::kV20:
    case ProcessorModel::k80188: return k80188;
    case ProcessorModel::k80286: return k80286;
    case ProcessorModel::k80386: return k80386;
    case ProcessorModel::k80486: return k80486;
  }
  return k8088;
}

// The PC/XT's expansion bus runs at the processor's clock: a memory transfer takes 4
// clocks, an I/O transfer 5. The AT bus of the 80286 and later: an 8-bit memory or I/O
// transfer 6 bus clocks, a 16-bit memory transfer 3, the bus clock the processor's
// divided down to no more than about 8.33 MHz (25 MHz / 3, 33 MHz / 4).
constexpr uint32_t kXtMemoryClocks = 4, kXtIoClocks = 5;
constexpr uint32_t kAt8BitClocks = 6, kAt16BitClocks = 3;
constexpr uint32_t kAtBusMaxHz = 8400000;

// DRAM refresh on the PC/XT: timer channel 1 asks DMA channel 0 for a refresh cycle
// every 18 PIT clocks; each takes the bus for 4 processor clocks.
constexpr uint32_t kRefreshPitClocks = 18, kRefreshClocks = 4;

// Block moves (estimates): the mover's own code, and the BIOS's waits on the keyboard
// controller for the A20 gate and, on the 80286, for the return through a reset.
constexpr uint64_t kBiosMoveCodeClocks = 1000, kXmsMoveCodeClocks = 400;
constexpr uint64_t kBiosMoveWaitUs = 100, kBiosResetReturnWaitUs = 300;

struct AdapterBus {
  uint8_t bytes;  // data width on the AT bus (an XT slot is 8 bits wide)
  uint8_t waits;  // bus clocks the adapter holds a transfer beyond the bus's own
};

AdapterBus BusOf(AdapterKind kind) {
  switch (kind) {
    case AdapterKind::kCga: return {1, 4};
    case AdapterKind::kEga: return {1, 2};
    case AdapterKind::kVga: return {2, 2};
    case AdapterKind::kMda:
    case AdapterKind::kHercules:
    case AdapterKind::kHerculesPlus:
    case AdapterKind::kInColor: return {1, 1};
  }
  return {1, 1};
}

}  // namespace

PeriodMemory::PeriodMemory(ProcessorModel model, uint32_t cpu_hz, AdapterKind video)
    : model_(model), cpu_hz_(cpu_hz), video_(video) {}

PeriodMemory PeriodMemory::Of(Machine& machine) {
  return PeriodMemory(machine.processor(), machine.period_clock().hz(), machine.video().active().kind());
}

MemoryRegion PeriodMemory::RegionOf(uint32_t linear) {
  if (linear < MemoryBus::kWindowsStart) return MemoryRegion::kConventional;
  if (linear < MemoryBus::kWindowsEnd) return MemoryRegion::kVideo;
  if (linear < MachineMemory::kOneMiB) return MemoryRegion::kRom;
  return MemoryRegion::kExtended;
}

namespace {

bool AtBus(ProcessorModel model) { return model.kind() >= ProcessorModel::k80286; }

// Processor clocks per AT bus clock.
uint32_t AtBusDivisor(uint32_t cpu_hz) { return (cpu_hz + kAtBusMaxHz - 1) / kAtBusMaxHz; }

}  // namespace

unsigned PeriodMemory::Transfers(MemoryRegion region, unsigned width) const {
  const ModelTiming& t = TimingOf(model_.kind());
  unsigned bus_bytes = t.bus_bytes;
  if (region == MemoryRegion::kVideo) {
    const unsigned adapter = AtBus(model_) ? BusOf(video_).bytes : 1;
    if (adapter < bus_bytes) bus_bytes = adapter;
  }
  return width <= bus_bytes ? 1 : width / bus_bytes;
}

uint32_t PeriodMemory::WaitClocks(MemoryRegion region) const {
  const ModelTiming& t = TimingOf(model_.kind());
  if (region != MemoryRegion::kVideo) {
    // The XT's ROM has no wait states; the AT's has the RAM's; later boards copy it to RAM.
    return region == MemoryRegion::kRom && !AtBus(model_) ? 0 : t.ram_waits;
  }
  const AdapterBus adapter = BusOf(video_);
  if (!AtBus(model_)) return adapter.waits;
  const uint32_t bus_clocks = (adapter.bytes == 2 ? kAt16BitClocks : kAt8BitClocks) + adapter.waits;
  return bus_clocks * AtBusDivisor(cpu_hz_) - t.bus_cycle;
}

uint64_t PeriodMemory::AccessClocks(MemoryRegion region, unsigned width) const {
  const unsigned transfers = Transfers(region, width);
  return uint64_t(transfers) * WaitClocks(region) + uint64_t(transfers - 1) * TimingOf(model_.kind()).bus_cycle;
}

uint64_t PeriodMemory::RefreshClocks(uint64_t cycles) const {
  if (AtBus(model_) || cpu_hz_ == 0) return 0;
  // cycles * 4 / (18 PIT clocks in processor clocks)
  return uint64_t((unsigned __int128)cycles * kRefreshClocks * MachineClock::kPitHz /
                  (uint64_t(kRefreshPitClocks) * cpu_hz_));
}

uint64_t PeriodMemory::StringCycles(StringOp op, unsigned width, uint64_t count, MemoryRegion source,
                                    MemoryRegion destination) const {
  const ModelTiming& t = TimingOf(model_.kind());
  const RepTiming& rep = op == StringOp::kStos ? t.stos : op == StringOp::kLods ? t.lods : t.movs;
  uint64_t per_element = rep.per_element;
  if (op != StringOp::kStos) per_element += AccessClocks(source, width);
  if (op != StringOp::kLods) per_element += AccessClocks(destination, width);
  const uint64_t cycles = rep.setup + count * per_element;
  return cycles + RefreshClocks(cycles);
}

uint64_t PeriodMemory::PortCycles(bool write, unsigned bytes) const {
  const ModelTiming& t = TimingOf(model_.kind());
  const uint32_t transfer = AtBus(model_) ? kAt8BitClocks * AtBusDivisor(cpu_hz_) : kXtIoClocks;
  // Ports on the expansion bus are 8 bits wide: a word is two transfers.
  return uint64_t(write ? t.out : t.in) + uint64_t(bytes) * (transfer - t.bus_cycle) +
         uint64_t(bytes - 1) * t.bus_cycle;
}

uint64_t PeriodMemory::BlockMoveCycles(BlockMover mover, uint64_t bytes, MemoryRegion source,
                                       MemoryRegion destination) const {
  // The 80286 moves words; from the 80386 on both movers use doublewords.
  const unsigned width = model_.has_32bit() && bytes % 4 == 0 ? 4 : 2;
  const uint64_t move = StringCycles(StringOp::kMovs, width, bytes / width, source, destination);
  if (mover == BlockMover::kXmsDriver) return move + kXmsMoveCodeClocks;
  const uint64_t wait_us = model_.kind() == ProcessorModel::k80286 ? kBiosResetReturnWaitUs : kBiosMoveWaitUs;
  return move + kBiosMoveCodeClocks + wait_us * cpu_hz_ / 1000000;
}

void ChargePeriodString(StringOp op, unsigned width, uint64_t count, uint32_t source,
                        uint32_t destination) {
  Machine& m = Machine::Current();
  m.ChargeCycles(PeriodMemory::Of(m).StringCycles(op, width, count, PeriodMemory::RegionOf(source),
                                                  PeriodMemory::RegionOf(destination)));
}

void ChargePeriodPort(Machine& machine, bool write, unsigned bytes) {
  machine.ChargeCycles(PeriodMemory::Of(machine).PortCycles(write, bytes));
}

}  // namespace vt
