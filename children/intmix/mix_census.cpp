#include "children/intmix/mix_census.h"

#include <cstring>

#include "platform/cpu/decoder.h"
#include "platform/machine.h"

namespace vt::intmix {

namespace {
// The mix is 80186 code: every processor that runs it reads it so.
const ProcessorModel kMixProcessor(ProcessorModel::k80186);
}  // namespace

MemoryOperands OperandsBetween(const MixImage& image, uint16_t from_symbol, uint16_t to_symbol) {
  const auto from = image.Require(from_symbol), to = image.Require(to_symbol);
  if (from.segment != to.segment || from.segment == MixImage::kDataSegment) throw std::logic_error("not one code range");
  const auto code = image.segment(from.segment);
  const cpu::CodeWindow window{code.data(), 0, uint32_t(code.size() - 1)};
  MemoryOperands operands;
  for (uint16_t ip = from.offset; ip < to.offset;) {
    const cpu::DecodedInstruction d = cpu::Decode(window, ip, kMixProcessor);
    if (d.op.len == 0) throw std::logic_error("undecodable mix code");
    if (d.memory_size == 1) operands.bytes.push_back(d.op.disp);
    if (d.memory_size == 2) operands.words.push_back(d.op.disp);
    ip = uint16_t(ip + d.op.len);
  }
  return operands;
}

cpu::InstructionCounts MixCensus::CountCall(uint16_t symbol, uint16_t passes) {
  mix_.cpu().ResetCounts();
  mix_.Call(symbol, {passes});
  return mix_.cpu().Counts();
}

cpu::InstructionCounts MixCensus::CountPass(uint16_t symbol, uint16_t n) {
  MachineMemory& memory = Machine::Current().memory();
  const uint32_t data_bytes = LoadedMix::DataBytes(mix_.image());
  uint8_t* data = memory.Span(FarPtr{0, mix_.data_segment()}, data_bytes);
  mix_.Call(symbol, {1});
  const std::vector<uint8_t> saved_data(data, data + data_bytes);
  const cpu::CpuState saved_state = mix_.cpu().state();
  const auto restore = [&] {
    std::memcpy(data, saved_data.data(), data_bytes);
    mix_.cpu().RestoreState(saved_state);
  };
  const cpu::InstructionCounts shorter = CountCall(symbol, n);
  restore();
  const cpu::InstructionCounts longer = CountCall(symbol, uint16_t(n + 1));
  restore();
  cpu::InstructionCounts pass{};
  for (size_t k = 0; k < pass.size(); ++k) pass[k] = longer[k] - shorter[k];
  return pass;
}

}  // namespace vt::intmix
