#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "modules/memtim/memtim.h"
#include "modules/memtim/memtim_image.h"
#include "platform/machine.h"
#include "platform/runtime/program.h"

namespace vt::memtim {

// A virtual-clock machine with MEMTIM's image laid out as its data segment, current.
class MemtimFixture : public testing::Test {
 protected:
  // The 8 MB machine: CMOS and BIOS say 8192 KB above 1 MiB, no XMS; a RAM disk of
  // `ramdisk_kb`, whose boot record the BIOS block move may fail to read.
  static MachineProfile EightMegabytes(uint32_t ramdisk_kb = 0, bool boot_record_readable = true) {
    MachineProfile p;
    p.extended_kb = 8192 - 64;
    p.xms = false;
    p.ramdisk_kb = ramdisk_kb;
    if (!boot_record_readable) p.faults.push_back(FaultSpec{"bios.block_move"});
    return p;
  }

  void Start(MachineProfile p, bool fast_return = false, bool real_clock = false) {
    program_.reset();
    p.virtual_clock = !real_clock;
    program_ = std::make_unique<rt::ProgramContext>(sizeof(MemtimData), Machine::Create(p));
    const FarProc entry = machine().code().FarOf<MsgSendFn>(ProcessMessage);
    const MemtimData image = MakeImage(ImageFixups{program_->data_segment(), program_->code_segment(), entry}, fast_return);
    std::memcpy(program_->data(), &image, sizeof image);
  }
  void TearDown() override { program_.reset(); }

  Machine& machine() { return program_->machine(); }
  MemtimData& g() { return Globals(); }

  // Counts INT 15h function 89h calls (one per kernel call that switches modes).
  static inline int switches = 0;
  static void CountingInt15(Regs& r) {
    if (r.ah() == 0x89) ++switches;
    Machine::Current().code().FarCall<InterruptHandler>(Machine::BuiltinVector(0x15), r);
  }
  void CountModeSwitches() {
    switches = 0;
    machine().SetVector(0x15, machine().code().FarOf<InterruptHandler>(CountingInt15));
  }

  std::unique_ptr<rt::ProgramContext> program_;
};

}  // namespace vt::memtim
