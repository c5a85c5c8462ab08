#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vt {

class DirectReader;
class Machine;
struct MachineProfile;

// The volumes behind the DOS drives, read by absolute sector reads: the profile's
// `volume` (image file or block device, read-only, O_DIRECT), or else a scratch volume
// file of 32768 sectors (16 MiB) that the machine's owner makes on the first read or
// device-parameter call (so a program that asks for the parameters first makes it before
// it times reads): real bytes written once, the page cache dropped for them, then read
// with O_DIRECT. It lies beside the drives' scratch directories and goes with them.
namespace drive_volumes {

constexpr uint32_t kScratchSectors = 32768;

// Opens every `volume` of the profile's drives once; "" when all can be read, else the
// first that cannot, with its drive, path and why (the owner refuses to start with it).
std::string CheckVolumes(const MachineProfile& profile);
// Forgets the volumes opened by this process (a new machine).
void Reset();
// The volume of a drive (0 = A:), opened (or made) now if need be; nullptr when the
// drive has none that can be read.
DirectReader* Volume(Machine& machine, uint8_t drive);
// Sectors of a drive's volume, opened (or made) now if need be; nullopt when the drive
// has no volume that can be read.
std::optional<uint64_t> Sectors(Machine& machine, uint8_t drive);

// Sectors of the profile's own `volume` of a drive; nullopt for a drive without one (or
// one that cannot be read). Free-space queries count such a drive by its volume.
std::optional<uint64_t> OwnVolumeSectors(Machine& machine, uint8_t drive);

}  // namespace drive_volumes
}  // namespace vt
