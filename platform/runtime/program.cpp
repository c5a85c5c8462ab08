/*
 * Sets up a program's memory image on a machine and takes it down again. The constructor allocates
 * and zeroes one block, registers its segment, then opens the code and data scopes. The destructor
 * closes the scopes in reverse order, before it removes the segment and frees the block beneath
 * them.
 */
#include "platform/runtime/program.h"

#include <cstring>
#include <stdexcept>

#include "platform/runtime/clock.h"

namespace vt::rt {

ProgramContext::ProgramContext(uint32_t data_bytes, std::unique_ptr<Machine> machine)
    : machine_(machine ? std::move(machine) : Machine::ForProgram()), data_bytes_(data_bytes) {
  if (data_bytes > 0xFFF0) throw std::length_error("a data segment holds at most 64 KiB");
  // 100 data bytes give 1 + 115 / 16 = 8 paragraphs; the limit above keeps the sum within 0x1000.
  const uint16_t paragraphs = uint16_t(1 + (data_bytes + 15) / 16);
  const auto block = machine_->mcb().Allocate(paragraphs, machine_->psp());
  if (block.error != McbChain::kOk) throw std::runtime_error("not enough memory for the program image");
  code_segment_ = block.value;
  std::memset(machine_->memory().Span(FarPtr{0, code_segment_}, uint32_t(paragraphs) * 16), 0,
              uint32_t(paragraphs) * 16);
  machine_->code().AddSegment(code_segment_);
  code_scope_ = std::make_unique<CodeTable::SegmentScope>(machine_->code(), code_segment_);
  data_scope_ = std::make_unique<DataSegmentScope>(data_segment());
  SetClockStart();
}

ProgramContext::~ProgramContext() {
  data_scope_.reset();
  code_scope_.reset();
  machine_->code().RemoveSegment(code_segment_);
  machine_->mcb().Free(code_segment_);
}

}  // namespace vt::rt
