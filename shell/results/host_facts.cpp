#include "shell/results/host_facts.h"

#include <sys/statfs.h>
#include <sys/utsname.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/results/result_file_keys.h"

namespace vt {

namespace key = result_key;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\n");
  const size_t e = s.find_last_not_of(" \t\n");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The value after "key:" on the first line that starts with key.
std::string Field(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) != 0) continue;
    const size_t colon = line.find(':');
    if (colon != std::string::npos) return Trim(line.substr(colon + 1));
  }
  return "";
}

// mountinfo escapes blanks and backslashes in paths as octal (\040).
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const std::string oct = s.substr(i + 1, 3);
      if (oct.find_first_not_of("01234567") == std::string::npos) {
        out += char(std::stoi(oct, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool Contains(const std::string& mount_point, const std::string& path) {
  if (mount_point == "/") return true;
  return path.rfind(mount_point, 0) == 0 && (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

// A file system type from statfs when mountinfo has no entry.
std::string StatfsType(const std::string& path) {
  struct statfs s {};
  if (statfs(path.c_str(), &s) != 0) return "";
  char text[24];
  std::snprintf(text, sizeof text, "0x%lx", (unsigned long)s.f_type);
  return text;
}

}  // namespace

std::string MemoryFileSystem(const std::string& path) {
  constexpr unsigned long kTmpfs = 0x01021994, kRamfs = 0x858458f6;
  struct statfs s {};
  if (path.empty() || statfs(path.c_str(), &s) != 0) return "";
  const unsigned long type = (unsigned long)s.f_type;
  return type == kTmpfs ? "tmpfs" : type == kRamfs ? "ramfs" : "";
}

bool FindMount(const std::string& mountinfo, const std::string& path, DriveFacts* out) {
  std::istringstream in(mountinfo);
  size_t best = 0;
  bool found = false;
  for (std::string line; std::getline(in, line);) {
    // id parent major:minor root mount-point options [optional...] - fstype source super
    std::istringstream words(line);
    std::string id, parent, dev, root, mount_point, word;
    if (!(words >> id >> parent >> dev >> root >> mount_point)) continue;
    mount_point = Unescape(mount_point);
    while (words >> word && word != "-") {}
    std::string fstype, source;
    if (!(words >> fstype >> source)) continue;
    if (!Contains(mount_point, path) || (found && mount_point.size() < best)) continue;
    best = mount_point.size();
    found = true;
    out->filesystem = fstype;
    out->device = Unescape(source);
    out->mount_point = mount_point;
  }
  return found;
}

std::vector<unsigned> CpuList(const std::string& list) {
  std::vector<unsigned> cpus;
  std::istringstream parts(Trim(list));
  for (std::string part; std::getline(parts, part, ',');) {
    unsigned first = 0, last = 0;
    char dash = 0, extra = 0;
    std::istringstream range(part);
    if (!(range >> first)) return {};
    last = first;
    if (range >> dash && (dash != '-' || !(range >> last) || range >> extra)) return {};
    if (last < first || last - first > 65536) return {};
    for (unsigned c = first; c <= last; ++c) cpus.push_back(c);
  }
  return cpus;
}

namespace {

// "performance", or each governor with its processors when they differ.
std::string Governors(const std::vector<unsigned>& cpus, const std::string& cpu_sys) {
  std::vector<std::pair<std::string, std::string>> seen;  // governor, its processors
  for (unsigned c : cpus) {
    const std::string g = Trim(ReadAll(cpu_sys + "/cpu" + std::to_string(c) + "/cpufreq/scaling_governor"));
    if (g.empty()) continue;
    auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == g; });
    if (it == seen.end()) seen.emplace_back(g, std::to_string(c));
    else it->second += "," + std::to_string(c);
  }
  if (seen.size() == 1) return seen[0].first;
  std::string said;
  for (const auto& [g, on] : seen) said += (said.empty() ? "" : "; ") + g + " on " + on;
  return said;
}

// PRETTY_NAME of an os-release text, unquoted.
std::string Distribution(const std::string& os_release) {
  std::istringstream in(os_release);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string v = Trim(line.substr(12));
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
    return v;
  }
  return "";
}

}  // namespace

HostFacts ReadHostFacts(const std::vector<std::pair<char, std::string>>& drives, const FactSources& from) {
  const std::string& proc = from.proc;
  HostFacts h;
  const std::string cpuinfo = ReadAll(proc + "/cpuinfo");
  h.processor = Field(cpuinfo, "model name");
  std::istringstream lines(cpuinfo);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("processor", 0) == 0) ++h.cores;
  const std::string mem = Field(ReadAll(proc + "/meminfo"), "MemTotal");
  h.memory_kb = mem.empty() ? 0 : std::stoull(mem);
  h.name = Trim(ReadAll(proc + "/sys/kernel/hostname"));
  h.kernel = Trim(ReadAll(proc + "/sys/kernel/ostype")) + " " + Trim(ReadAll(proc + "/sys/kernel/osrelease"));
  utsname uts {};
  if (uname(&uts) == 0) h.architecture = uts.machine;
  h.distribution = Distribution(ReadAll(from.os_release));
  h.cpus_allowed = Field(ReadAll(proc + "/self/status"), "Cpus_allowed_list");
  const std::vector<unsigned> allowed = CpuList(h.cpus_allowed);
  h.cpus_allowed_count = unsigned(allowed.size());
  h.governor = Governors(allowed, from.cpu_sys);
  const std::string mountinfo = ReadAll(proc + "/self/mountinfo");
  for (const auto& [letter, dir] : drives) {
    DriveFacts d;
    d.letter = letter;
    std::error_code ec;
    const auto real = std::filesystem::canonical(dir, ec);
    d.directory = ec ? dir : real.string();
    if (!FindMount(mountinfo, d.directory, &d)) d.filesystem = StatfsType(d.directory);
    h.drives.push_back(d);
  }
  return h;
}

nlohmann::json HostFacts::ToJson() const {
  nlohmann::json j{{key::kHostName, name},
                   {key::kHostProcessor, processor},
                   {key::kHostCores, cores},
                   {"cpus_allowed", cpus_allowed},
                   {"cpus_allowed_count", cpus_allowed_count},
                   {"governor", governor},
                   {key::kHostMemoryKb, memory_kb},
                   {key::kHostKernel, kernel},
                   {"architecture", architecture},
                   {"distribution", distribution}};
  j["drives"] = nlohmann::json::array();
  for (const auto& d : drives)
    j["drives"].push_back({{"letter", std::string(1, d.letter)},
                           {"directory", d.directory},
                           {"filesystem", d.filesystem},
                           {"device", d.device},
                           {"mount_point", d.mount_point}});
  return j;
}

}  // namespace vt
