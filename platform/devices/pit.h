#pragma once
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/devices/io_bus.h"
#include "platform/time/machine_clock.h"

namespace vt {

// The 8253/8254 interval timer, channel 0 and 2, driven by the machine clock. Channel
// 0 starts in mode 3 with reload 0 (65536), as the BIOS leaves it; its counter is
// read with the latch command on 43h and two reads of 40h (low, then high byte).
// A program's capture of a count (the latch command, or a read of a counter that is
// not latched) is a clock read: the count-read line runs first, so that on a virtual
// clock time moves on between two captures as it does between two BIOS time reads.
class Pit {
 public:
  explicit Pit(const MachineClock& clock) : clock_(clock) {}
  // Counters 0-2 at the block's first three ports, the control word at the fourth;
  // `on_count_read` is the count-read line.
  void Attach(IoBus& bus, const PortBlock& ports, std::function<void()> on_count_read);

  // Current count of a channel (what a latch would capture now); not a clock read.
  uint16_t Count(int channel) const;
  // How far the channel's counter moves in one input clock: 2 in mode 3 (the square
  // wave runs down by two), else 1.
  uint32_t CountStep(int channel) const;
  // Channel 2's gate (port 61h bit 0): low holds the count; a rising edge restarts the
  // count in modes 1, 2, 3 and 5 and lets modes 0 and 4 go on.
  void SetGate(int channel, bool high);
  // The channel's output line (channel 2's is read back at port 61h bit 5).
  bool Output(int channel) const;

 private:
  struct Channel {
    uint8_t mode = 3;
    uint8_t access = 3;  // 1 low byte, 2 high byte, 3 low then high
    uint32_t reload = 0x10000;
    uint64_t loaded_at = 0;
    bool latched = false;
    uint16_t latch = 0;
    bool read_high = false;
    bool write_high = false;
    uint8_t write_low = 0;
    bool gate = true;
    uint64_t held_elapsed = 0;  // counts run when the gate went low
  };
  uint64_t Elapsed(const Channel& c) const;
  uint8_t Read(int channel);
  void Write(int channel, uint8_t value);
  void Control(uint8_t value);
  uint16_t CountOf(const Channel& c) const;

  bool Latched(int channel) const;
  void CountRead() const;

  const MachineClock& clock_;
  std::function<void()> on_count_read_;
  Channel channels_[3];
  mutable std::mutex mutex_;
};

}  // namespace vt
