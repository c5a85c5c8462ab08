#include "platform/time/period_services.h"

#include <array>

#include "platform/machine.h"

namespace vt::period_services {
namespace {

constexpr size_t kClasses = size_t(ModelClass::kCount);
using PerClass = std::array<uint32_t, kClasses>;

// Clocks per instruction of ordinary BIOS and DOS code (register and memory moves,
// compares, jumps, pushes), in halves: the 8088 waits on its byte bus for most
// instructions, the 8086 less, the 80286 and 80386 overlap fetch with execution, the
// 80486 runs most such instructions in one or two clocks from its cache.
constexpr PerClass kCpiHalves = {30, 20, 10, 9, 4};
// INT n and IRET in real mode, from the data sheets: 71 + 44 (8088), 51 + 24 (8086),
// 23 + 17 (80286), 37 + 22 (80386), 30 + 15 (80486).
constexpr PerClass kInterruptPair = {115, 75, 40, 59, 45};

struct Shape {
  uint32_t instructions;  // per call, beyond INT and IRET
  bool interrupt;         // the call is an INT of its own
  uint32_t unit_instructions;
  PerClass unit_extra_sixteenths;  // per unit beyond its instructions (bus work)
};

// The services' shapes (docs/period-services.md).
constexpr std::array<Shape, size_t(Service::kCount)> kShapes = {{
    // kTickRead: DS to 40h, CLI, the count and the midnight flag read and cleared.
    {20, true, 0, {}},
    // kDosCall: registers saved on the caller's stack, the DOS stack and DS set, the
    // function looked up, and all undone on the way out.
    {80, true, 0, {}},
    // kDosTransfer: handle to file table entry, position to cluster and sector, the
    // request to the driver.
    {250, false, 0, {}},
    // kDosSectors: per sector its place in the cluster and, at a cluster's end, the
    // FAT chain's next entry.
    {0, false, 10, {}},
    // kDosBufferCopy: a byte moved by REP MOVSW: 25 clocks a word (8088), 17 (8086),
    // read and write bus cycles with one wait state (80286: 6 a word), two (80386: 8 a
    // word), cache line fills (80486: about 3 a word).
    {0, false, 0, {200, 136, 48, 64, 24}},
    // kDosSeek: the new position in the file table entry, DX:AX back.
    {60, false, 0, {}},
    // kDosOpen: the name parsed, the directory searched, a file table entry filled.
    {1500, false, 0, {}},
    // kAbsoluteRead: drive to its parameter block, the driver's request header, the
    // logical sector to cylinder, head and sector (a DIV); a few per sector.
    {200, true, 10, {}},
    // kDiskCall: the command block to the controller and its status, the controller's
    // interrupt; a unit: one sector's move into memory after the drive has read it (DMA
    // of 512 bytes on the XT bus, about 5 clocks a byte; REP INSW on the AT bus, 8 a word;
    // 16-bit ISA input cycles of about 375 ns at 25 and 33 MHz: 12 and 13 a word).
    {150, true, 0, {2560 * 16, 2560 * 16, 2048 * 16, 3072 * 16, 3328 * 16}},
    // kVideoCall: registers saved, DS to 40h, the function's table entry.
    {35, true, 0, {}},
    // kVideoCharacter: the character checked for control codes, its cell's address, the
    // word stored in video memory (its wait states: two byte cycles on the CGA's and
    // EGA's 8-bit bus, one 16-bit ISA cycle for the VGA), the cursor moved on and set.
    {0, false, 100, {24 * 16, 16 * 16, 12 * 16, 20 * 16, 25 * 16}},
    // kVideoScroll: the window's corners, per cell a word moved by REP MOVSW in video
    // memory (a read and a write through the adapter's bus) or blanked.
    {40, false, 0, {41 * 16, 33 * 16, 28 * 16, 24 * 16, 29 * 16}},
    // kKeyboardCall: DS to 40h, the buffer's head and tail compared.
    {15, true, 0, {}},
}};

constexpr std::array<std::array<Cost, kClasses>, size_t(Service::kCount)> BuildTable() {
  std::array<std::array<Cost, kClasses>, size_t(Service::kCount)> table{};
  for (size_t s = 0; s < kShapes.size(); ++s) {
    const Shape& shape = kShapes[s];
    for (size_t c = 0; c < kClasses; ++c) {
      const uint32_t call = shape.instructions * kCpiHalves[c] / 2 + (shape.interrupt ? kInterruptPair[c] : 0);
      table[s][c] = Cost{call, shape.unit_instructions * kCpiHalves[c] * 8 + shape.unit_extra_sixteenths[c]};
    }
  }
  return table;
}

constexpr auto kTable = BuildTable();

}  // namespace

ModelClass ClassOf(ProcessorModel::Kind kind) {
  switch (kind) {
    case ProcessorModel::k8088:
    case ProcessorModel::kV20:
    case ProcessorModel::k80188: return ModelClass::k8BitBus;
    case ProcessorModel::k8086:
    case ProcessorModel::kV30:
    case ProcessorModel::k80186: return ModelClass::k16BitBus;
    case ProcessorModel::k80286: return ModelClass::k80286;
    case ProcessorModel::k80386: return ModelClass::k80386;
    case ProcessorModel::k80486: return ModelClass::k80486;
  }
  return ModelClass::k80486;
}

const Cost& CostOf(Service service, ModelClass model) { return kTable[size_t(service)][size_t(model)]; }

uint64_t Cycles(Service service, ModelClass model, uint64_t units) {
  const Cost& cost = CostOf(service, model);
  return cost.per_call + (units * cost.per_unit_sixteenths + 8) / 16;
}

void ChargePeriod(Machine& machine, Service service, uint64_t units) {
  if (machine.faults().FromHost()) return;
  machine.ChargeCycles(Cycles(service, ClassOf(machine.processor().kind()), units));
}

}  // namespace vt::period_services
