#include "platform/profile/machine_profile.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <toml++/toml.h>

namespace vt {
namespace {

const char* DisplayName(DisplayAdapter d) {
  switch (d) {
    case DisplayAdapter::kVga: return "vga";
    case DisplayAdapter::kEga: return "ega";
    case DisplayAdapter::kMonochrome: return "mono";
    case DisplayAdapter::kCga: return "cga";
  }
  return "vga";
}

std::optional<DisplayAdapter> DisplayFromName(const std::string& name) {
  for (auto d : {DisplayAdapter::kVga, DisplayAdapter::kEga, DisplayAdapter::kMonochrome,
                 DisplayAdapter::kCga})
    if (name == DisplayName(d)) return d;
  return std::nullopt;
}

const char* SinkName(SerialSink sink) {
  switch (sink) {
    case SerialSink::kNowhere: return "nowhere";
    case SerialSink::kFile: return "file";
    case SerialSink::kPty: return "pty";
  }
  return "nowhere";
}

std::optional<SerialSink> SinkFromName(const std::string& name) {
  for (auto s : {SerialSink::kNowhere, SerialSink::kFile, SerialSink::kPty})
    if (name == SinkName(s)) return s;
  return std::nullopt;
}

bool ValidTimeOfDay(const std::string& t) {
  int h, m, s;
  char c1, c2;
  std::istringstream in(t);
  return (in >> h >> c1 >> m >> c2 >> s) && c1 == ':' && c2 == ':' && in.eof() && h >= 0 &&
         h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60;
}

}  // namespace

std::string MachineProfile::ToToml() const {
  toml::table machine{{"name", name},
                      {"processor", processor},
                      {"fpu", fpu},
                      {"extended_kb", int64_t(extended_kb)},
                      {"clock", virtual_clock ? "virtual" : "real"},
                      {"display", DisplayName(display)},
                      {"dos_version", std::to_string(dos_major) + "." + std::to_string(dos_minor)},
                      {"country", int64_t(country)}};
  if (!start_time.empty()) machine.insert("start_time", start_time);
  machine.insert("com1", SinkName(com1));
  if (!com1_file.empty()) machine.insert("com1_file", com1_file);
  machine.insert("cpu_engine", cpu_engine);
  toml::array drive_array;
  for (const auto& d : drives)
    drive_array.push_back(toml::table{{"letter", std::string(1, d.letter)}, {"path", d.host_dir}});
  toml::array fault_array;
  for (const auto& f : faults)
    fault_array.push_back(toml::table{{"kind", f.kind},
                                      {"at", int64_t(f.at)},
                                      {"every", int64_t(f.every)},
                                      {"code", int64_t(f.code)}});
  toml::table root{{"machine", machine}, {"drive", drive_array}, {"fault", fault_array}};
  std::ostringstream out;
  out << root;
  return out.str();
}

std::optional<MachineProfile> ParseMachineProfile(const std::string& text, std::string* error) {
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    std::ostringstream msg;
    msg << "profile: " << e.description() << " at line " << e.source().begin.line;
    *error = msg.str();
    return std::nullopt;
  }
  MachineProfile p;
  auto fail = [&](const std::string& what) {
    *error = "profile: " + what;
    return std::optional<MachineProfile>{};
  };
  if (auto* m = root["machine"].as_table()) {
    p.name = (*m)["name"].value_or(p.name);
    p.processor = (*m)["processor"].value_or(p.processor);
    static const char* kCpus[] = {"8086", "80186", "80286", "80386", "80486"};
    bool known = false;
    for (auto* c : kCpus) known |= p.processor == c;
    if (!known) return fail("unknown processor \"" + p.processor + "\"");
    p.fpu = (*m)["fpu"].value_or(p.fpu);
    int64_t ext = (*m)["extended_kb"].value_or(int64_t(p.extended_kb));
    if (ext < 0 || ext > 65536) return fail("extended_kb must be 0..65536");
    p.extended_kb = uint32_t(ext);
    std::string clock = (*m)["clock"].value_or(std::string("real"));
    if (clock != "real" && clock != "virtual") return fail("clock must be \"real\" or \"virtual\"");
    p.virtual_clock = clock == "virtual";
    p.start_time = (*m)["start_time"].value_or(std::string());
    if (!p.start_time.empty() && !ValidTimeOfDay(p.start_time))
      return fail("start_time must be HH:MM:SS");
    auto display = DisplayFromName((*m)["display"].value_or(std::string("vga")));
    if (!display) return fail("display must be vga, ega, mono or cga");
    p.display = *display;
    std::string version = (*m)["dos_version"].value_or(std::string("6.22"));
    unsigned major = 0, minor = 0;
    char dot = 0;
    std::istringstream vin(version);
    if (!(vin >> major >> dot >> minor) || dot != '.' || major > 9 || minor > 99)
      return fail("dos_version must look like 6.22");
    p.dos_major = uint8_t(major);
    p.dos_minor = uint8_t(minor);
    int64_t country = (*m)["country"].value_or(int64_t(1));
    if (country < 1 || country > 999) return fail("country must be 1..999");
    p.country = uint16_t(country);
    auto com1 = SinkFromName((*m)["com1"].value_or(std::string("nowhere")));
    if (!com1) return fail("com1 must be nowhere, file or pty");
    p.com1 = *com1;
    p.com1_file = (*m)["com1_file"].value_or(std::string());
    if (p.com1 == SerialSink::kFile && p.com1_file.empty()) return fail("com1 = \"file\" needs com1_file");
    p.cpu_engine = (*m)["cpu_engine"].value_or(p.cpu_engine);
    if (p.cpu_engine != "translator" && p.cpu_engine != "interpreter")
      return fail("cpu_engine must be \"translator\" or \"interpreter\"");
  }
  if (auto* drives = root["drive"].as_array()) {
    p.drives.clear();
    for (auto& node : *drives) {
      auto* t = node.as_table();
      if (!t) return fail("every [[drive]] must be a table");
      std::string letter = (*t)["letter"].value_or(std::string());
      if (letter.size() != 1 || !std::isalpha(uint8_t(letter[0])))
        return fail("drive letter must be one letter");
      DriveSpec d;
      d.letter = char(std::toupper(uint8_t(letter[0])));
      d.host_dir = (*t)["path"].value_or(std::string());
      for (auto& other : p.drives)
        if (other.letter == d.letter) return fail(std::string("drive ") + d.letter + ": given twice");
      p.drives.push_back(d);
    }
  }
  if (auto* faults = root["fault"].as_array()) {
    for (auto& node : *faults) {
      auto* t = node.as_table();
      if (!t) return fail("every [[fault]] must be a table");
      FaultSpec f;
      f.kind = (*t)["kind"].value_or(std::string());
      if (f.kind.empty()) return fail("a fault needs a kind");
      int64_t at = (*t)["at"].value_or(int64_t(1));
      int64_t every = (*t)["every"].value_or(int64_t(0));
      if (at < 1 || at > UINT32_MAX || every < 0 || every > UINT32_MAX)
        return fail("fault at must be 1 or more, every 0 or more");
      f.at = uint32_t(at);
      f.every = uint32_t(every);
      f.code = int32_t((*t)["code"].value_or(int64_t(0)));
      p.faults.push_back(f);
    }
  }
  return p;
}

std::optional<MachineProfile> LoadMachineProfile(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read machine profile " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseMachineProfile(text.str(), error);
}

}  // namespace vt
