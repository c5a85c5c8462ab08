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

enum class DisplayAdapter { kVga, kEga, kMonochrome, kCga };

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
  // Local time of day the BIOS tick count starts from ("HH:MM:SS"); empty: the host's.
  std::string start_time;
  DisplayAdapter display = DisplayAdapter::kVga;
  uint8_t dos_major = 6, dos_minor = 22;
  uint16_t country = 1;
  std::vector<DriveSpec> drives{DriveSpec{}};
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

  // The TOML text this profile reads back from.
  std::string ToToml() const;
};

// Parses a profile; on bad input returns nullopt and sets *error to a clear message.
std::optional<MachineProfile> ParseMachineProfile(const std::string& toml_text, std::string* error);
std::optional<MachineProfile> LoadMachineProfile(const std::string& path, std::string* error);

}  // namespace vt
