#pragma once
#include <cstdint>
#include <string>

#include "platform/profile/machine_profile.h"

namespace vt {

class HardDisk;
class Machine;

// INT 13h for the hard disks of the profile (drive codes 80h, 81h, ...): function 08h
// (drive parameters) and 0Ch (seek); any other function or drive answers status 01h.
// Status in AH (AX = status x 100h on failure), carry set on failure. Profile faults:
// "bios.13.08" fails a parameter call, "disk.seek" a seek, each with its code as the
// status (07h and 40h when the code is 0).
namespace bios_disk {

constexpr uint8_t kFirstHardDisk = 0x80;

// Empty when every disk of the profile opens, else what is wrong with the first that
// does not (a backing that cannot be read directly): the owner checks before it starts.
std::string CheckDisks(const MachineProfile& profile);
// Opens the disks of the machine's profile and takes INT 13h.
void Install(Machine& machine);
// Hard disk with BIOS drive code `drive`, or nullptr.
HardDisk* Disk(uint8_t drive);
// Every disk's heads parked (HardDisk::Park), so that what runs next starts from the
// same state of the drives whatever ran before.
void ParkHeads();
// Period clock: charges the time `disk` takes to read or write `count` sectors from
// `lba` on (HardDisk::TransferNanoseconds); nothing on the other clocks.
void Transfer(Machine& machine, HardDisk& disk, uint32_t lba, uint32_t count, bool writing);

}  // namespace bios_disk
}  // namespace vt
