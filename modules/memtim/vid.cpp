// Display identification: which adapters are installed and which one is active, and
// where the active one's text and graphics memory lie.
#include <algorithm>
#include <utility>

#include "modules/memtim/memtim.h"
#include "platform/machine.h"
#include "platform/time/period_ports.h"

namespace vt::memtim {
namespace {

Machine& M() { return Machine::Current(); }

void Store(uint8_t* record, uint8_t subsystem, uint8_t display) {
  const int at = record[0] == 0 ? 0 : 2;
  record[at] = subsystem;
  record[at + 1] = display;
}

bool CrtcAnswers(uint16_t port) {
  IoBus& io = M().io();
  io.Out(port, 0x0F);
  const uint8_t old = io.In(uint16_t(port + 1));
  io.Out(uint16_t(port + 1), 0x66);
  LoopTurns(256);
  const uint8_t back = io.In(uint16_t(port + 1));
  io.Out(uint16_t(port + 1), old);
  return back == 0x66;
}

// Display combination codes of INT 10h function 1Ah: (subsystem, display).
std::pair<uint8_t, uint8_t> Combination(uint8_t code) {
  static constexpr uint8_t kTable[13][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 0}, {3, 3}, {3, 1}, {0, 0},
                                            {5, 4}, {5, 5}, {0, 0}, {4, 3}, {4, 4}, {4, 5}};
  if (code > 12) code = 0;
  return {kTable[code][0], kTable[code][1]};
}

}  // namespace

void VIDEOID(uint8_t* record) {
  Machine& m = M();
  record[0] = record[1] = record[2] = record[3] = 0;
  bool ega = true, cga = true, mda = true;

  Regs r;
  r.ax = 0x1A00;
  m.Int(0x10, r);
  if (r.al() == 0x1A) {
    if (r.bh() != 0) {
      const auto [s, d] = Combination(r.bh());
      record[2] = s;
      record[3] = d;
    }
    const auto [s, d] = Combination(r.bl());
    record[0] = s;
    record[1] = d;
    ega = cga = mda = false;
    // An MDA answer may be a Hercules card: let the MDA probe look again.
    const int mono = record[0] == 1 ? 0 : record[2] == 1 ? 2 : -1;
    if (mono >= 0) {
      record[mono] = record[mono + 1] = 0;
      mda = true;
    }
  }
  if (ega) {
    Regs e;
    e.set_ah(0x12);
    e.set_bl(0x10);
    m.Int(0x10, e);
    if (e.bl() != 0x10) {
      static constexpr uint8_t kDisplays[6] = {2, 3, 1, 2, 3, 1};
      const uint8_t display = kDisplays[(e.cl() / 2) % 6];
      Store(record, 3, display);
      if (display == 1)
        mda = false;
      else
        cga = false;
    }
  }
  if (cga && CrtcAnswers(0x3D4)) Store(record, 2, 2);
  if (mda && CrtcAnswers(0x3B4)) {
    // The status polls take their time on the bus: the retrace bit moves with it.
    const uint8_t first = TimedIn(m, 0x3BA) & 0x80;
    bool changed = false;
    for (int i = 0; i < 32768 && !changed; ++i) changed = (TimedIn(m, 0x3BA) & 0x80) != first;
    if (!changed) {
      Store(record, 1, 1);
    } else {
      const uint8_t id = m.io().In(0x3BA) & 0x70;
      if (id == 0x10)
        Store(record, 0xFE, 1);
      else if (id == 0x50)
        Store(record, 0xFD, 3);
      else
        Store(record, 0xFF, 1);
    }
  }

  if (record[0] == 0 && record[1] == 0) return;
  if (int8_t(record[0]) >= 4 || int8_t(record[2]) >= 4) return;
  Regs mode;
  mode.set_ah(0x0F);
  m.Int(0x10, mode);
  const bool monochrome_mode = (mode.al() & 7) == 7;
  // A lone adapter stays active whatever its mode (the InColor, a colour card, runs the
  // monochrome text mode): there is no pair to swap with.
  const bool two = record[2] != 0 || record[3] != 0;
  if (two && ((monochrome_mode && record[1] != 1) || (!monochrome_mode && record[1] == 1))) {
    std::swap(record[0], record[2]);
    std::swap(record[1], record[3]);
  }
}

FarPtr GetVidPtr(bool text, uint32_t* count) {
  MemtimData& g = Globals();
  VIDEOID(g.VideoId);
  uint16_t segment = 0;
  uint32_t adapter_blocks = 16;  // the window is cut to the adapter's own memory
  switch (g.VideoId[0]) {
    case 0xFD: segment = text ? 0xB800 : 0xB000; break;
    case 0xFE:
    case 0xFF: segment = 0xB000; break;
    case 1:
      segment = text ? 0xB000 : 0;
      adapter_blocks = 1;
      break;
    case 2:
      segment = 0xB800;
      adapter_blocks = 4;
      break;
    case 3:
    case 4:
    case 5: segment = text ? 0xB800 : 0xA000; break;
    default: return FarPtr{};
  }
  if (segment == 0) return FarPtr{};
  *count = std::min<uint32_t>(text ? 8 : 16, adapter_blocks);
  return FarPtr{0, segment};
}

}  // namespace vt::memtim
