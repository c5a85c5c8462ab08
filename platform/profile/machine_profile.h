#pragma once
#include <cstdint>
#include <optional>
#include <string>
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
  char letter = 'C';
  std::string host_dir;  // empty: a scratch directory made by the machine's owner
};

// Display adapters; kMonochrome is the IBM Monochrome Display Adapter ("mono", "mda").
enum class DisplayAdapter { kVga, kEga, kMonochrome, kCga, kHercules, kHerculesPlus, kInColor, kNone };
// The monitor on the active adapter; kDefault: the one the adapter usually drives.
enum class DisplayMonitor { kDefault, kColour, kMonochrome, kEnhanced, kAnalog };

// Where the bytes a program sends out of COM1 go.
enum class SerialSink { kNowhere, kFile, kPty };

// What the PC is. A default-constructed profile is the default machine: a 486 with a
// coprocessor, 15 MiB of extended memory, VGA colour and drive C: in a scratch directory.
struct MachineProfile {
  std::string name = "default";
  std::string processor = "80486";
  bool fpu = true;
  uint32_t extended_kb = 15360;
  bool virtual_clock = false;
  // Virtual clock in a shell run: microseconds it moves on at every clock read and
  // every DOS call, so that a run ends and gives the same figures every time.
  uint32_t clock_step_us = 1000;
  // Local time of day the BIOS tick count starts from ("HH:MM:SS"); empty: the host's.
  std::string start_time;
  DisplayAdapter display = DisplayAdapter::kVga;
  DisplayMonitor monitor = DisplayMonitor::kDefault;
  // An inactive second adapter on the other side (monochrome or colour), or kNone.
  DisplayAdapter second_display = DisplayAdapter::kNone;
  uint8_t dos_major = 6, dos_minor = 22;
  uint16_t country = 1;
  std::vector<DriveSpec> drives{DriveSpec{}};
  // COM1: nowhere, appended to com1_file, or a pseudo-terminal the owner opens.
  SerialSink com1 = SerialSink::kNowhere;
  std::string com1_file;
  std::vector<FaultSpec> faults;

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

// The monitor the active adapter drives (kDefault resolved), and whether the active
// display is monochrome.
DisplayMonitor ActiveMonitor(const MachineProfile& p);
bool MonochromeDisplay(const MachineProfile& p);

// Parses a profile; on bad input (a wrong type or range, a key or table that no field
// names) returns nullopt and sets *error to a message naming the key and its line.
std::optional<MachineProfile> ParseMachineProfile(const std::string& toml_text, std::string* error);
// Reads a profile file; a relative drive path is taken from the current directory and
// made absolute, and every drive path must be a directory.
std::optional<MachineProfile> LoadMachineProfile(const std::string& path, std::string* error);

}  // namespace vt
