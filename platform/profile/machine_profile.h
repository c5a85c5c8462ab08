#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt {

// A fault the machine injects: the `at`-th occurrence (1-based) of the event named
// `kind` fails; `every` > 0 repeats it every that many occurrences after. What
// failing means is up to the service that owns the event (for example "dos.alloc"
// refuses an allocation, "spawn" fails a program start with `code`).
struct FaultSpec {
  std::string kind;
  uint32_t at = 1;
  uint32_t every = 0;
  int32_t code = 0;
};

struct DriveSpec {
  DriveSpec() = default;
  DriveSpec(char drive_letter, std::string dir, std::string volume_path = "")
      : letter(drive_letter), host_dir(std::move(dir)), volume(std::move(volume_path)) {}

  char letter = 'C';
  std::string host_dir;  // empty: a scratch directory made by the machine's owner
  // Image file or block device read (read-only, O_DIRECT) by absolute sector reads;
  // empty: a scratch volume file the machine's owner makes on the first such read.
  std::string volume;
};

// A BIOS hard disk: geometry, the seek-time model (the default is a hard disk of the
// 486 era), and an optional backing (image file or block device, opened read-only)
// whose first sector of the target cylinder every seek reads, so that a seek costs
// what the real device takes.
struct DiskSpec {
  uint16_t cylinders = 1024;  // 1..1024
  uint16_t heads = 16;        // 1..255
  uint8_t sectors = 63;       // per track, 1..63
  uint32_t track_to_track_us = 3000;
  uint32_t average_us = 12000;
  uint32_t full_stroke_us = 25000;
  // The mechanics the period clock times a transfer by; unset: the drive class of the
  // machine's processor (HardDisk::WithClassDefaults).
  uint16_t rpm = 3600;
  std::optional<uint8_t> interleave;      // 1..sectors-1: physical slots between logical sectors
  std::optional<uint32_t> controller_us;  // the controller's time after a sector before it takes the next
  std::optional<bool> track_buffer;       // the drive reads the rest of a track ahead into a buffer
  std::string backing;
};

// Display adapters; kMonochrome is the IBM Monochrome Display Adapter ("mono", "mda").
enum class DisplayAdapter { kVga, kEga, kMonochrome, kCga, kHercules, kHerculesPlus, kInColor, kNone };
// The monitor on the active adapter; kDefault: the one the adapter usually drives.
enum class DisplayMonitor { kDefault, kColour, kMonochrome, kEnhanced, kAnalog };

// Where the bytes a program sends out of COM1 go.
enum class SerialSink { kNowhere, kFile, kPty };

// What the PC is. A default-constructed profile is the default machine: a 486 with a
// coprocessor, 15 MiB of extended memory, VGA colour, one hard disk and drive C: in a
// scratch directory.
struct MachineProfile {
  std::string name = "default";
  std::string processor = "80486";
  bool fpu = true;
  uint32_t extended_kb = 15360;
  // The machine's own clock instead of the host's: advanced by tests and by fixed steps
  // (virtual), or also period_clock: advanced by the modelled duration of what the
  // machine does at the processor's clock rate.
  bool virtual_clock = false;
  bool period_clock = false;
  // The processor's clock rate on the period clock, Hz (0: the model's usual rate).
  uint32_t cpu_hz = 0;
  // cpu_hz, or the model's usual rate when it is 0.
  uint32_t PeriodHz() const;
  // Period clock: whether DRAM refresh takes its share of the bus (unset: as on the
  // model's usual boards, which a board with hidden refresh did without).
  std::optional<bool> dram_refresh;
  // Virtual clock in a shell run: microseconds it moves on at every clock read and
  // every DOS call, so that a run ends and gives the same figures every time.
  uint32_t clock_step_us = 10000;
  // Local time of day the BIOS tick count starts from ("HH:MM:SS"); empty: the host's.
  std::string start_time;
  DisplayAdapter display = DisplayAdapter::kVga;
  DisplayMonitor monitor = DisplayMonitor::kDefault;
  // An inactive second adapter on the other side (monochrome or colour), or kNone.
  DisplayAdapter second_display = DisplayAdapter::kNone;
  uint8_t dos_major = 6, dos_minor = 22;
  uint16_t country = 1;
  std::vector<DriveSpec> drives{DriveSpec{}};
  std::vector<DiskSpec> disks{DiskSpec{}};
  // COM1: nowhere, appended to com1_file, or a pseudo-terminal the owner opens.
  SerialSink com1 = SerialSink::kNowhere;
  std::string com1_file;
  std::vector<FaultSpec> faults;
  // How the processor runs guest code: "translator" (x86-64 hosts) or "interpreter".
#if defined(__x86_64__)
  std::string cpu_engine = "translator";
#else
  std::string cpu_engine = "interpreter";
#endif

  // Memory configuration. Unset sizes follow the installed memory: CMOS registers
  // 17h/18h count all memory above 1 MiB (extended_kb + 64, at most 65535), INT 15h
  // function 88h reports the CMOS size (0 when an XMS driver has taken it). A RAM disk of the VDISK kind takes the bottom
  // of extended memory; the XMS driver manages what lies above the HMA and the RAM disk.
  std::optional<uint32_t> cmos_extended_kb;
  std::optional<uint32_t> bios_extended_kb;
  uint32_t ramdisk_kb = 0;
  bool xms = true;
  std::optional<uint32_t> xms_free_kb;  // unset: all of the XMS memory is free
  uint16_t xms_handles = 32;
  std::optional<uint16_t> xms_free_handles;  // unset: every handle is free
  uint16_t xms_umb_kb = 0;  // one upper memory block at D000h, at most 64 KB
  // A memory manager runs the machine in virtual-8086 mode.
  bool virtual_8086 = false;

  // The TOML text this profile reads back from.
  std::string ToToml() const;
};

// KB of memory above 1 MiB that a processor addresses (0 on the 8086 family, 15360 on
// the 80286), and the most extended memory it can be given: the 64 KB above 1 MiB
// come with every machine, so an 80286 takes at most 15296 KB more.
uint32_t AddressableKbAboveOneMiB(const std::string& processor);
uint32_t MaxExtendedKb(const std::string& processor);
// Cuts every memory size of a profile built in code to what its processor addresses
// (a profile read from a file is refused instead).
void CutMemoryToProcessor(MachineProfile& p);

// The monitor the active adapter drives (kDefault resolved), and whether the active
// display is monochrome.
DisplayMonitor ActiveMonitor(const MachineProfile& p);
bool MonochromeDisplay(const MachineProfile& p);

// The largest profile text the reader takes.
constexpr size_t kMaxProfileBytes = 65536;

// Parses a profile; on bad input (a wrong type or range, a key or table that no field
// names, memory beyond what the processor addresses) returns nullopt and sets *error
// to a message naming the key and its line. An extended_kb left out is the default
// cut to what the processor addresses.
std::optional<MachineProfile> ParseMachineProfile(const std::string& toml_text, std::string* error);
// Reads a profile file; a relative drive path is taken from the current directory and
// made absolute, and every drive path must be a directory.
std::optional<MachineProfile> LoadMachineProfile(const std::string& path, std::string* error);

}  // namespace vt
