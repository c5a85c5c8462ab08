#include <cctype>

#include "platform/bios/bios_disk.h"
#include "platform/devices/direct_reader.h"
#include "platform/devices/hard_disk.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/dos_absolute_disk.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/drive_volumes.h"
#include "platform/machine.h"
#include "platform/runtime/result_note.h"
#include "platform/time/period_services.h"

namespace vt {
namespace {

constexpr uint16_t kNoSuchDrive = 0x0101, kSectorNotFound = 0x0408, kNotReady = 0x8002,
                   kGeneralFailure = 0x020C, kHostReadError = 0x200C;
constexpr uint8_t kGeneralFailureCode = 0x0C;

// The BIOS status that goes with a DOS critical-error code in an error word.
uint8_t BiosStatusFor(uint8_t code) {
  switch (code) {
    case 0x00: return 0x03;  // write-protected
    case 0x01: return 0x01;  // unknown unit: bad command
    case 0x02: return 0x80;  // not ready: time-out
    case 0x04: return 0x10;  // data error: CRC
    case 0x06: return 0x40;  // seek error
    case 0x08: return 0x04;  // sector not found
    case 0x0A:
    case 0x0B: return 0x20;  // write or read fault: controller failure
    default: return 0x02;    // address mark not found
  }
}

void Fail(Regs& r, uint16_t error) {
  r.ax = error;
  r.set_carry(true);
}

// Period clock: DOS's work, the BIOS call and, on drive C:, the drive's time for the
// sectors (the partition starts on the disk's second track, after its hidden sectors).
[[gnu::noinline]] void ChargeAbsoluteRead(Machine& m, uint8_t drive, uint32_t first, uint16_t count) {
  using period_services::Service;
  period_services::Charge(m, Service::kAbsoluteRead, count);
  HardDisk* disk = drive == 2 ? bios_disk::Disk(bios_disk::kFirstHardDisk) : nullptr;
  if (!disk) return;
  period_services::Charge(m, Service::kDiskCall, 1);
  bios_disk::Transfer(m, *disk, disk->sectors() + first, count, false);
}

void AbsoluteRead(Regs& r) {
  Machine& m = Machine::Current();
  // A DOS call like those through INT 21h: on a virtual clock time moves on by a step.
  m.VirtualClockCall();
  const uint8_t drive = r.al();
  uint32_t first = r.dx;
  uint16_t count = r.cx;
  FarPtr buffer{r.bx, r.ds};
  if (r.cx == 0xFFFF) {
    const auto packet = m.memory().Read<AbsoluteReadPacket>(FarPtr{r.bx, r.ds});
    first = packet.first_sector;
    count = packet.count;
    buffer = packet.buffer;
  }
  if (drive >= 26 || !m.drives().Exists(char('A' + drive))) return Fail(r, kNoSuchDrive);
  if (!m.faults().empty()) {
    if (auto code = m.faults().Hit("dos.25.read")) return Fail(r, uint16_t(*code ? *code : kGeneralFailure));
    if (auto code = m.faults().Hit("dos.25.crit")) {
      const uint8_t error = uint8_t(*code ? *code : kGeneralFailureCode);
      // A retry reads again, and the fault has passed.
      using critical_error::Action;
      const Action action = critical_error::Raise(m, drive, error, critical_error::Area::kData, false);
      if (action == Action::kIgnore) return r.set_carry(false);
      if (action != Action::kRetry) return Fail(r, uint16_t(BiosStatusFor(error) << 8 | error));
    }
  }
  DirectReader* volume = drive_volumes::Volume(m, drive);
  if (!volume) return Fail(r, kNotReady);
  if (first > volume->sectors() || count > volume->sectors() - first) return Fail(r, kSectorNotFound);
  if (m.clock().IsPeriod()) ChargeAbsoluteRead(m, drive, first, count);
  uint8_t* dst = m.memory().Span(buffer, uint32_t(count) * DirectReader::kSectorBytes);
  if (!volume->Read(first, count, dst)) {
    rt::NoteHostError(std::string("drive ") + char('A' + drive) + ": volume " + volume->error());
    return Fail(r, kHostReadError);
  }
  r.set_carry(false);
}

}  // namespace

void InstallDosAbsoluteDisk(Machine& machine) {
  drive_volumes::Reset();
  machine.SetBuiltinHandler(0x25, AbsoluteRead);
  InstallDosDeviceParameters(machine.dos());
}

}  // namespace vt
