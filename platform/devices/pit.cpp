#include "platform/devices/pit.h"

namespace vt {

void Pit::Attach(IoBus& bus, const PortBlock& ports, std::function<void()> on_count_read) {
  on_count_read_ = std::move(on_count_read);
  const uint16_t base = ports.first;
  bus.Claim(ports, 0, 2, [this, base](uint16_t port) { return Read(port - base); },
            [this, base](uint16_t port, uint8_t v) { Write(port - base, v); });
  bus.Claim(ports, 3, 3, [](uint16_t) -> uint8_t { return 0xFF; },
            [this](uint16_t, uint8_t v) { Control(v); });
}

uint64_t Pit::Elapsed(const Channel& c) const {
  return c.gate ? clock_.PitCounts() - c.loaded_at : c.held_elapsed;
}

uint16_t Pit::CountOf(const Channel& c) const {
  const uint64_t elapsed = Elapsed(c);
  if (c.mode == 3) {
    // Square wave: the counter runs down by two in each half period.
    const uint32_t half = c.reload / 2 ? c.reload / 2 : 1;
    return uint16_t(c.reload - 2 * (elapsed % half));
  }
  return uint16_t(c.reload - elapsed % c.reload);
}

uint16_t Pit::Count(int channel) const {
  std::lock_guard lock(mutex_);
  return CountOf(channels_[channel]);
}

uint32_t Pit::CountStep(int channel) const {
  std::lock_guard lock(mutex_);
  return channels_[channel].mode == 3 ? 2 : 1;
}

bool Pit::Latched(int channel) const {
  std::lock_guard lock(mutex_);
  return channels_[channel].latched;
}

// Outside the lock: the clock read may deliver timer interrupts.
void Pit::CountRead() const {
  if (on_count_read_) on_count_read_();
}

void Pit::SetGate(int channel, bool high) {
  std::lock_guard lock(mutex_);
  Channel& c = channels_[channel];
  if (c.gate == high) return;
  const uint64_t now = clock_.PitCounts();
  if (!high) {
    c.held_elapsed = now - c.loaded_at;
  } else {
    const bool retriggers = c.mode == 1 || c.mode == 2 || c.mode == 3 || c.mode == 5;
    c.loaded_at = retriggers ? now : now - c.held_elapsed;
  }
  c.gate = high;
}

bool Pit::Output(int channel) const {
  std::lock_guard lock(mutex_);
  const Channel& c = channels_[channel];
  const uint64_t elapsed = Elapsed(c);
  switch (c.mode) {
    case 0:
    case 1: return elapsed >= c.reload;  // high once the count has run out
    case 3: return elapsed % c.reload < (c.reload + 1) / 2;
    default: return true;  // modes 2, 4, 5: low for one count only
  }
}

void Pit::Control(uint8_t value) {
  const int channel = value >> 6;
  if (channel == 3) return;  // read-back command: not on the 8253
  const uint8_t access = (value >> 4) & 3;
  if (access == 0 && !Latched(channel)) CountRead();
  std::lock_guard lock(mutex_);
  Channel& c = channels_[channel];
  if (access == 0) {
    if (!c.latched) {
      c.latch = CountOf(c);
      c.latched = true;
      c.read_high = false;
    }
    return;
  }
  c.access = access;
  c.mode = (value >> 1) & 7;
  if (c.mode > 5) c.mode -= 4;
  c.latched = false;
  c.read_high = false;
  c.write_high = false;
}

uint8_t Pit::Read(int channel) {
  if (!Latched(channel)) CountRead();
  std::lock_guard lock(mutex_);
  Channel& c = channels_[channel];
  const uint16_t value = c.latched ? c.latch : CountOf(c);
  uint8_t byte;
  if (c.access == 1) {
    byte = uint8_t(value);
    c.latched = false;
  } else if (c.access == 2) {
    byte = uint8_t(value >> 8);
    c.latched = false;
  } else {
    byte = c.read_high ? uint8_t(value >> 8) : uint8_t(value);
    if (c.read_high) c.latched = false;
    c.read_high = !c.read_high;
  }
  return byte;
}

void Pit::Write(int channel, uint8_t value) {
  std::lock_guard lock(mutex_);
  Channel& c = channels_[channel];
  uint16_t reload;
  if (c.access == 3 && !c.write_high) {
    c.write_low = value;
    c.write_high = true;
    return;
  }
  if (c.access == 3) {
    reload = uint16_t(c.write_low | (value << 8));
    c.write_high = false;
  } else if (c.access == 1) {
    reload = value;
  } else {
    reload = uint16_t(value << 8);
  }
  c.reload = reload ? reload : 0x10000;
  c.loaded_at = clock_.PitCounts();
  c.held_elapsed = 0;
}

}  // namespace vt
