#pragma once
#include <filesystem>
#include <string>

#include "platform/dos/drive_map.h"
#include "tests/support/module_harness.h"

namespace vt::stream {

// STREAM loaded by the real shell on a virtual machine with drives C: and D:. Every
// BIOS time read moves the clock on by 364 ticks, so every timing is one pass with
// E = 2000 and gives 5 x K: 485, 1250, 5000 and 10000 for the four record lengths.
class StreamShellTest : public testing_support::ModuleHarness {
 protected:
  static constexpr uint32_t kRates[4] = {485, 1250, 5000, 10000};

  void Start() {
    MachineProfile p;
    p.virtual_clock = true;
    p.start_time = "10:00:00";
    p.drives = {DriveSpec{'C', ""}, DriveSpec{'D', ""}};
    MakeShell(p, Machine::ProgramDirectory() + "/VOXSTR.LNG");
    machine().SetVirtualStepPerRead(uint64_t(364) * MachineClock::kCountsPerTick);
    Load(LoadedModule::PathFor(Machine::ProgramDirectory(), "STREAM"));
  }

  std::string Dir(char letter) { return *machine().drives().Directory(letter); }
  bool ScratchFileOn(char letter) { return std::filesystem::exists(Dir(letter) + "/STREAM.TST"); }
  // Bytes of one cluster of drive C: as DOS reports it.
  uint32_t ClusterBytes() {
    Regs r;
    r.ax = 0x3600;
    r.set_dl(3);
    machine().Int(0x21, r);
    return uint32_t(r.ax) * r.cx;
  }
};

}  // namespace vt::stream
