#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/devices/io_bus.h"

namespace vt {

class Machine;
struct Board;

// One entry of the board map: a chip, or a group of services with no chip of their
// own; the port ranges it decodes; and `build`, which plugs the chip in at those
// ports, connects its lines to the rest of the machine and installs its services.
struct BoardEntry {
  struct PortRange {
    uint16_t first;
    uint16_t last;
  };
  std::string_view name;
  std::vector<PortRange> ports;
  void (*build)(Machine& machine, Board& board, const BoardEntry& entry);

  // Port range `index` as a block claimed in the entry's name.
  PortBlock block(size_t index) const { return PortBlock{name, ports.at(index).first, ports.at(index).last}; }
};

// The machine's board, in the order it is built.
std::span<const BoardEntry> BoardMap();

// Builds every entry of the map onto the machine's ports, lines and vectors.
void BuildBoard(Machine& machine, Board& board);

}  // namespace vt
