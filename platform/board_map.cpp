#include "platform/board_map.h"

#include <algorithm>
#include <chrono>

#include "platform/bios/bios_disk.h"
#include "platform/bios/bios_equipment.h"
#include "platform/bios/bios_keyboard.h"
#include "platform/bios/bios_system.h"
#include "platform/bios/bios_timer.h"
#include "platform/bios/bios_video.h"
#include "platform/board.h"
#include "platform/dos/dos_absolute_disk.h"
#include "platform/dos/dos_country.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_kernel.h"
#include "platform/machine.h"

namespace vt {
namespace {

// The CMOS clock's time: the BIOS tick count and the DOS date the machine keeps.
Cmos::DateTime CmosTime(Machine& m) {
  const uint32_t ticks = bios_timer::ReadTickCount(m);
  using namespace std::chrono;
  const year_month_day date{sys_days(year(1980) / January / 1) + days(m.memory().state().dos_day.load())};
  return Cmos::DateTime{uint32_t(uint64_t(ticks) * MachineClock::kCountsPerTick / MachineClock::kPitHz),
                        int(date.year()), unsigned(date.month()), unsigned(date.day())};
}

// The XMS driver takes the extended memory above the HMA and the RAM disk.
std::unique_ptr<XmsDriver> MakeXmsDriver(Machine& m) {
  const MachineProfile& p = m.profile();
  const uint32_t ramdisk_end = MachineMemory::kOneMiB + p.ramdisk_kb * 1024;
  const uint32_t base = std::max<uint32_t>(MachineMemory::kHmaEnd, (ramdisk_end + 1023) & ~1023u);
  const uint32_t pool_kb = m.memory().size() > base ? (m.memory().size() - base) / 1024 : 0;
  const XmsDriver::Config config{base,
                                 pool_kb,
                                 p.xms_free_kb.value_or(pool_kb),
                                 p.xms_handles,
                                 p.xms_free_handles.value_or(p.xms_handles),
                                 p.xms_umb_kb};
  return std::make_unique<XmsDriver>(m, config);
}

}  // namespace

std::span<const BoardEntry> BoardMap() {
  static const std::vector<BoardEntry> entries = {
      // Master (IRQ 0-7) and slave (IRQ 8-15). Line IRQ0, the timer's channel 0, is
      // delivered by the machine to the master's vector base; the reset line sets
      // both bases back to 08h and 70h.
      {"8259A interrupt controllers",
       {{0x20, 0x21}, {0xA0, 0xA1}},
       [](Machine& m, Board& board, const BoardEntry& e) { board.pic.Attach(m.io(), e.block(0), e.block(1)); }},
      // Channel 0 drives IRQ0 (INT 08h, the BIOS tick), channel 2's gate and output are
      // on the system control port; a program's capture of a count is a clock read.
      {"8254 interval timer",
       {{0x40, 0x43}},
       [](Machine& m, Board& board, const BoardEntry& e) {
         board.pit.Attach(m.io(), e.block(0), [&m] { m.VirtualClockRead(); });
         bios_timer::Install(m);
       }},
      // INT 11h and 12h.
      {"equipment list", {}, [](Machine& m, Board&, const BoardEntry&) { bios_equipment::Install(m); }},
      // The key queue the host terminal fills; INT 16h and 09h read it.
      {"keyboard", {}, [](Machine& m, Board&, const BoardEntry&) { bios_keyboard::Install(m); }},
      // The monochrome side, the colour side and the EGA's and VGA's own registers;
      // text and planar memory windows on the memory bus; INT 10h.
      {"display adapters",
       {{0x3B0, 0x3BF}, {0x3D0, 0x3DF}, {0x3C0, 0x3CF}},
       [](Machine& m, Board& board, const BoardEntry& e) {
         board.video.Attach(m.io(), m.bus(), VideoPorts{e.block(0), e.block(1), e.block(2)});
         bios_video::Install(m);
       }},
      // INT 21h: memory, clock, vectors, console, files and country.
      {"DOS kernel",
       {},
       [](Machine& m, Board&, const BoardEntry&) {
         m.SetBuiltinHandler(Machine::kDosVector, Machine::DosCall);
         InstallDosMemory(m.dos());
         InstallDosClock(m.dos());
         InstallDosVectors(m.dos());
         InstallDosConsole(m.dos());
         InstallDosFiles(m);
         InstallDosCountry(m);
       }},
      // COM1, sending to the profile's sink.
      {"serial port COM1",
       {{0x3F8, 0x3FF}},
       [](Machine& m, Board& board, const BoardEntry& e) { board.serial_port.Attach(m.io(), e.block(0)); }},
      // INT 13h, and absolute sector reads of the drives' volumes (INT 25h, 440Dh).
      {"hard disks",
       {},
       [](Machine& m, Board&, const BoardEntry&) {
         bios_disk::Install(m);
         InstallDosAbsoluteDisk(m);
       }},
      // The clock registers read the BIOS tick count and the DOS date.
      {"MC146818 CMOS RAM and clock",
       {{0x70, 0x71}},
       [](Machine& m, Board& board, const BoardEntry& e) {
         board.cmos.Attach(m.io(), e.block(0), [&m] { return CmosTime(m); });
       }},
      // Lines: the A20 gate (the machine memory's) and the processor's reset.
      {"8042 keyboard controller",
       {{0x60, 0x60}, {0x64, 0x64}},
       [](Machine& m, Board& board, const BoardEntry& e) {
         board.keyboard_controller.Attach(m.io(), e.block(0), e.block(1),
                                          {[&m] { return m.memory().a20(); },
                                           [&m](bool on) { m.memory().SetA20(on); }, [&m] { m.PulseReset(); }});
       }},
      // Port 61h: timer 2's gate and output, and the check latches the profile's
      // faults set (memory.parity, memory.channel_check).
      {"system control port",
       {{0x61, 0x61}},
       [](Machine& m, Board& board, const BoardEntry& e) {
         board.system_control_port.Attach(m.io(), e.block(0), board.pit, [&m](bool parity) {
           return m.faults().Hit(parity ? "memory.parity" : "memory.channel_check").has_value();
         });
       }},
      // INT 15h: extended memory, block moves, protected mode, the reset's resume.
      {"BIOS system services", {}, [](Machine& m, Board&, const BoardEntry&) { bios_system::Install(m); }},
      // INT 2Fh function 43h and the driver's entry, when the profile has one.
      {"XMS driver",
       {},
       [](Machine& m, Board& board, const BoardEntry&) {
         if (!m.profile().xms) return;
         board.xms = MakeXmsDriver(m);
         board.xms->Install();
       }},
  };
  return entries;
}

void BuildBoard(Machine& machine, Board& board) {
  for (const BoardEntry& entry : BoardMap()) entry.build(machine, board, entry);
}

}  // namespace vt
