#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vt {

// The file system under a drive's host directory.
struct DriveFacts {
  char letter = 'C';
  std::string directory;
  std::string filesystem;   // "ext4", "tmpfs", ...
  std::string device;       // the mount's source ("/dev/nvme0n1p2", "overlay")
  std::string mount_point;
};

// What a result file says about the host, read from /proc and statfs.
struct HostFacts {
  std::string name;       // the host's name (vantor run --host-name, else its hostname)
  std::string processor;  // model name
  unsigned cores = 0;     // logical processors
  uint64_t memory_kb = 0;
  std::string kernel;     // "Linux 6.1.0-18-amd64"
  std::string architecture;  // "x86_64"
  std::string distribution;  // "Debian GNU/Linux 12 (bookworm)" (os-release)
  std::string cpus_allowed;  // the processors this process may run on ("4-7")
  unsigned cpus_allowed_count = 0;
  std::string governor;      // the frequency governor of those processors; "" when none is exposed
  std::vector<DriveFacts> drives;

  nlohmann::json ToJson() const;
};

// Where the host's facts are read from (a test gives its own tree).
struct FactSources {
  std::string proc = "/proc";
  std::string cpu_sys = "/sys/devices/system/cpu";
  std::string os_release = "/etc/os-release";
};

// Reads the host's facts; `drives` are letters with their host directories.
HostFacts ReadHostFacts(const std::vector<std::pair<char, std::string>>& drives, const FactSources& from = {});

// The processors of a cpu list ("0-3,8,10-11"); empty when it is not one.
std::vector<unsigned> CpuList(const std::string& list);

// "tmpfs" or "ramfs" when `path` lies on a file system held in memory, else "": a disk
// figure timed there measures memory, not storage.
std::string MemoryFileSystem(const std::string& path);

// The mount of `path` in a /proc/self/mountinfo text: the longest mount point that
// contains it. False when none does.
bool FindMount(const std::string& mountinfo, const std::string& path, DriveFacts* out);

}  // namespace vt
