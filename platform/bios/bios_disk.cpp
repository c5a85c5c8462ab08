#include "platform/bios/bios_disk.h"

#include <memory>
#include <vector>

#include "platform/devices/hard_disk.h"
#include "platform/machine.h"
#include "platform/time/period_services.h"

namespace vt::bios_disk {
namespace {

constexpr uint8_t kInvalidFunction = 0x01, kParametersFailed = 0x07;

std::vector<std::unique_ptr<HardDisk>> g_disks;  // this process's

void Fail(Regs& r, uint8_t status) {
  r.ax = uint16_t(status << 8);
  r.set_carry(true);
}

// DL drive: CH low 8 bits of the highest cylinder, CL sectors per track with the
// cylinder's bits 8-9 in bits 6-7, DH highest head, DL number of hard disks.
void DriveParameters(Machine& m, Regs& r) {
  HardDisk* disk = Disk(r.dl());
  if (!disk) return Fail(r, kInvalidFunction);
  if (auto code = m.faults().Hit("bios.13.08")) return Fail(r, uint8_t(*code ? *code : kParametersFailed));
  const uint16_t highest = uint16_t(disk->cylinders() - 1);
  r.ax = 0;
  r.set_ch(uint8_t(highest));
  r.set_cl(uint8_t((disk->sectors() & 0x3F) | (highest >> 2 & 0xC0)));
  r.set_dh(uint8_t(disk->heads() - 1));
  r.set_dl(uint8_t(g_disks.size()));
  r.set_carry(false);
}

// DL drive, DH head, CH and CL bits 6-7 the cylinder.
void Seek(Machine& m, Regs& r) {
  HardDisk* disk = Disk(r.dl());
  if (!disk) return Fail(r, kInvalidFunction);
  if (auto code = m.faults().Hit("disk.seek")) return Fail(r, uint8_t(*code ? *code : HardDisk::kSeekFailed));
  const uint16_t cylinder = uint16_t(r.ch() | (r.cl() & 0xC0) << 2);
  HardDisk::SeekClock clock{m.clock().IsVirtual(), [&m](uint64_t counts) { m.AdvanceClock(counts); }};
  if (m.clock().IsPeriod()) clock.charge_period_ns = [&m](uint64_t ns) { m.ChargeNanoseconds(ns); };
  const uint8_t status = disk->Seek(clock, cylinder, r.dh());
  if (status != HardDisk::kOk) return Fail(r, status);
  r.set_ah(0);
  r.set_carry(false);
}

void DiskService(Regs& r) {
  Machine& m = Machine::Current();
  period_services::Charge(m, period_services::Service::kDiskCall);
  switch (r.ah()) {
    case 0x08: return DriveParameters(m, r);
    case 0x0C: return Seek(m, r);
    default: return Fail(r, kInvalidFunction);
  }
}

}  // namespace

std::string CheckDisks(const MachineProfile& profile) {
  for (size_t i = 0; i < profile.disks.size(); ++i) {
    std::string error;
    if (!HardDisk::Make(profile.disks[i], &error)) return "hard disk " + std::to_string(i + 1) + ": " + error;
  }
  return "";
}

void Install(Machine& machine) {
  g_disks.clear();
  for (const DiskSpec& disk_entry : machine.profile().disks) {
    std::string error;
    // CheckDisks let the owner start only with disks that open.
    const DiskSpec described = HardDisk::WithClassDefaults(disk_entry, machine.processor().kind());
    if (auto disk = HardDisk::Make(described, &error)) g_disks.push_back(std::move(disk));
  }
  machine.SetBuiltinHandler(0x13, DiskService);
}

void Transfer(Machine& machine, HardDisk& disk, uint32_t lba, uint32_t count, bool writing) {
  if (!machine.clock().IsPeriod()) return;
  const uint64_t now_ns =
      uint64_t((unsigned __int128)machine.clock().PitCounts() * 1000000000u / MachineClock::kPitHz);
  machine.ChargeNanoseconds(disk.TransferNanoseconds(now_ns, lba, count, writing));
}

void ParkHeads() {
  for (auto& disk : g_disks)
    if (disk) disk->Park();
}

HardDisk* Disk(uint8_t drive) {
  if (drive < kFirstHardDisk || drive - kFirstHardDisk >= int(g_disks.size())) return nullptr;
  return g_disks[drive - kFirstHardDisk].get();
}

}  // namespace vt::bios_disk
