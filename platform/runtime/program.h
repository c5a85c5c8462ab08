#pragma once
#include <cstdint>
#include <memory>

#include "platform/code/code_table.h"
#include "platform/machine.h"

namespace vt::rt {

// Start-up of a program (the shell, a child, rundown, or a module run by hand): takes
// the machine it is given, or attaches to the parent's machine, or makes a private one
// when run by hand; allocates the program's
// image block (one paragraph of code segment, then `data_bytes` of data segment,
// zeroed); makes both current on this thread; records the clock's start.
class ProgramContext {
 public:
  explicit ProgramContext(uint32_t data_bytes, std::unique_ptr<Machine> machine = nullptr);
  ~ProgramContext();
  ProgramContext(const ProgramContext&) = delete;
  ProgramContext& operator=(const ProgramContext&) = delete;

  Machine& machine() { return *machine_; }
  uint16_t code_segment() const { return code_segment_; }
  uint16_t data_segment() const { return uint16_t(code_segment_ + 1); }
  uint8_t* data() { return machine_->memory().Span(FarPtr{0, data_segment()}, data_bytes_); }
  // True when the program runs on a machine it inherited from a parent.
  bool attached() const { return !machine_->owner(); }

 private:
  std::unique_ptr<Machine> machine_;
  uint32_t data_bytes_;
  uint16_t code_segment_ = 0;
  std::unique_ptr<CodeTable::SegmentScope> code_scope_;
  std::unique_ptr<DataSegmentScope> data_scope_;
};

}  // namespace vt::rt
