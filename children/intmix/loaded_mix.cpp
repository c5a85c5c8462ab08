#include "children/intmix/loaded_mix.h"

#include <cstdio>
#include <cstring>

#include "platform/extender/dos_extender.h"
#include "platform/machine.h"

namespace vt::intmix {

MixFault::MixFault(const cpu::CpuFault& fault)
    : std::runtime_error([&] {
        char text[96];
        std::snprintf(text, sizeof text, "%s (exception %u, error code %04X) at %04X:%04X", cpu::FaultName(fault.vector),
                      fault.vector, fault.error_code, fault.cs, fault.ip);
        return std::string(text);
      }()),
      fault_(fault) {}

uint16_t LoadedMix::DataBytes(const MixImage& image) {
  const uint32_t bytes = uint32_t(image.data_base()) + image.data_size() + kStackBytes;
  return uint16_t((bytes + 15) & ~15u);
}

LoadedMix::LoadedMix(Machine& machine, const MixImage& image, uint16_t data_segment, DosExtender* extender)
    : machine_(machine), image_(image), cpu_(machine), data_segment_(data_segment) {
  MachineMemory& memory = machine.memory();
  const auto fail = [](const char* what) { throw std::runtime_error(what); };
  for (size_t i = 0; i < image.segment_count(); ++i) {
    const auto code = image.segment(i);
    const auto block = machine.mcb().Allocate(uint16_t((code.size() + 15) / 16), machine.psp());
    if (block.error != McbChain::kOk) fail("not enough memory for the mix");
    blocks_.push_back(block.value);
    std::memcpy(memory.Span(FarPtr{0, block.value}, uint32_t(code.size())), code.data(), code.size());
    if (!extender) {
      code_values_.push_back(block.value);
    } else {
      const auto selector = extender->CodeSelector(uint32_t(block.value) * 16, uint16_t(code.size() - 1));
      if (!selector) fail("no descriptor for the mix");
      code_values_.push_back(*selector);
    }
  }
  const uint16_t data_bytes = DataBytes(image);
  // The mix's variables start at 0; its path depends on it.
  std::memset(memory.Span(FarPtr{image.data_base(), data_segment}, image.data_size()), 0, image.data_size());
  if (!extender) {
    data_value_ = data_segment;
  } else {
    const auto selector = extender->DataSelector(uint32_t(data_segment) * 16, uint16_t(data_bytes - 1));
    if (!selector) fail("no descriptor for the mix data");
    data_value_ = *selector;
  }
  for (const auto& r : image.relocations()) {
    const uint16_t value = r.target == MixImage::kDataSegment ? data_value_ : code_values_[r.target];
    memory.Write<uint16_t>(uint32_t(blocks_[r.segment]) * 16 + r.offset, value);
  }
  if (extender) extender->Enter(cpu_);
  for (auto s : {cpu::kSS, cpu::kDS, cpu::kES})
    if (auto fault = cpu_.LoadSegment(s, data_value_)) throw MixFault(*fault);
  stack_top_ = uint16_t(data_bytes & ~3u);
  cpu_.set_reg(cpu::kSP, stack_top_);
}

LoadedMix::~LoadedMix() {
  for (uint16_t block : blocks_) machine_.mcb().Free(block);
}

FarProc LoadedMix::Entry(uint16_t symbol) const {
  const auto a = image_.Require(symbol);
  if (a.segment == MixImage::kDataSegment) throw std::logic_error("not a code symbol");
  return FarProc{a.offset, code_values_[a.segment]};
}

uint16_t LoadedMix::Call(uint16_t symbol, std::initializer_list<uint16_t> args) {
  const FarProc entry = Entry(symbol);
  const cpu::RunResult result = cpu_.CallFar(entry.seg, entry.off, args);
  if (result.kind == cpu::RunResult::kFault) throw MixFault(result.fault);
  if (result.kind != cpu::RunResult::kReturned) throw std::runtime_error("the mix stopped without returning");
  return cpu_.reg(cpu::kAX);
}

}  // namespace vt::intmix
