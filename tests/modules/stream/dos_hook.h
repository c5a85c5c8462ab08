#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine.h"

namespace vt::stream {

// Watches the module's INT 21h calls on their way to DOS: logs them and can spend
// virtual time on each.
class DosHook {
 public:
  struct Call {
    uint8_t function;
    uint32_t offset;  // CX:DX of a seek
  };

  explicit DosHook(Machine& m) : m_(m) {
    active_ = this;
    CodeTable::SegmentScope code(m.code(), m.psp());
    saved_ = m.Vector(0x21);
    m.SetVector(0x21, m.code().FarOf<InterruptHandler>(Handler));
  }
  ~DosHook() {
    m_.SetVector(0x21, saved_);
    active_ = nullptr;
  }

  std::vector<Call> calls;
  // Called before each call reaches DOS (to advance the clock, say).
  std::function<void(const Regs&)> before;

  size_t Count(uint8_t function) const {
    size_t n = 0;
    for (const auto& c : calls) n += c.function == function;
    return n;
  }

 private:
  static void Handler(Regs& r) {
    DosHook& h = *active_;
    h.calls.push_back({r.ah(), uint32_t(r.cx) << 16 | r.dx});
    if (h.before) h.before(r);
    h.m_.code().FarCall<InterruptHandler>(Machine::BuiltinVector(0x21), r);
  }

  static inline DosHook* active_ = nullptr;
  Machine& m_;
  FarProc saved_;
};

}  // namespace vt::stream
