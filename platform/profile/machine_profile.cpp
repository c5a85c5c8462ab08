#include "platform/profile/machine_profile.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <toml++/toml.h>

#include "platform/cpu/processor_model.h"
#include "platform/memory/machine_memory.h"
#include "platform/profile/fault_kinds.h"
#include "platform/profile/profile_fields.h"
#include "platform/profile/toml_key_depth.h"
#include "platform/time/period_clock.h"
#include "platform/runtime/regular_file.h"

namespace vt {
namespace {

// No field sits deeper than [table] key; the bound leaves room for mistakes the parser
// names, and keeps its nesting (a table per part) far from the stack's end.
constexpr size_t kMaxKeyParts = 16;
constexpr size_t kMaxProfileSettingsBytes = MachineMemory::kStatePage - MachineMemory::kProfileTextOffset - 1;

const char* DisplayName(DisplayAdapter d) {
  switch (d) {
    case DisplayAdapter::kVga: return "vga";
    case DisplayAdapter::kEga: return "ega";
    case DisplayAdapter::kMonochrome: return "mono";
    case DisplayAdapter::kCga: return "cga";
    case DisplayAdapter::kHercules: return "hercules";
    case DisplayAdapter::kHerculesPlus: return "hercules_plus";
    case DisplayAdapter::kInColor: return "incolor";
    case DisplayAdapter::kNone: return "none";
  }
  return "vga";
}

std::optional<DisplayAdapter> DisplayFromName(const std::string& name) {
  if (name == "mda") return DisplayAdapter::kMonochrome;
  for (auto d : {DisplayAdapter::kVga, DisplayAdapter::kEga, DisplayAdapter::kMonochrome, DisplayAdapter::kCga,
                 DisplayAdapter::kHercules, DisplayAdapter::kHerculesPlus, DisplayAdapter::kInColor,
                 DisplayAdapter::kNone})
    if (name == DisplayName(d)) return d;
  return std::nullopt;
}

const char* MonitorName(DisplayMonitor m) {
  switch (m) {
    case DisplayMonitor::kDefault: return "default";
    case DisplayMonitor::kColour: return "colour";
    case DisplayMonitor::kMonochrome: return "monochrome";
    case DisplayMonitor::kEnhanced: return "enhanced";
    case DisplayMonitor::kAnalog: return "analog";
  }
  return "default";
}

std::optional<DisplayMonitor> MonitorFromName(const std::string& name) {
  for (auto m : {DisplayMonitor::kDefault, DisplayMonitor::kColour, DisplayMonitor::kMonochrome,
                 DisplayMonitor::kEnhanced, DisplayMonitor::kAnalog})
    if (name == MonitorName(m)) return m;
  return std::nullopt;
}

bool MonochromeAdapter(DisplayAdapter d) {
  return d == DisplayAdapter::kMonochrome || d == DisplayAdapter::kHercules || d == DisplayAdapter::kHerculesPlus ||
         d == DisplayAdapter::kInColor;
}

// Which monitors an adapter can drive; an empty text when the pair is fine.
std::string DisplayProblem(const MachineProfile& p) {
  if (p.display == DisplayAdapter::kNone) return "display must name an adapter";
  const DisplayMonitor m = ActiveMonitor(p);
  switch (p.display) {
    case DisplayAdapter::kVga:
      if (m != DisplayMonitor::kAnalog && m != DisplayMonitor::kMonochrome)
        return "a vga display drives an analog or monochrome monitor";
      break;
    case DisplayAdapter::kEga:
      if (m == DisplayMonitor::kAnalog) return "an ega display drives a colour, enhanced or monochrome monitor";
      break;
    case DisplayAdapter::kCga:
      if (m != DisplayMonitor::kColour) return "a cga display drives a colour monitor";
      break;
    case DisplayAdapter::kInColor:
      if (m != DisplayMonitor::kEnhanced) return "an incolor display drives an enhanced monitor";
      break;
    default:
      if (m != DisplayMonitor::kMonochrome)
        return std::string("a ") + DisplayName(p.display) + " display drives a monochrome monitor";
  }
  if (p.second_display == DisplayAdapter::kNone) return "";
  const bool planar = p.display == DisplayAdapter::kVga || p.display == DisplayAdapter::kEga;
  const bool second_planar = p.second_display == DisplayAdapter::kVga || p.second_display == DisplayAdapter::kEga;
  if (planar && second_planar) return "two ega or vga adapters cannot share the machine";
  if (p.display == DisplayAdapter::kInColor || p.second_display == DisplayAdapter::kInColor)
    return "an incolor card takes no second adapter";
  // One adapter on the monochrome side, the other on the colour side.
  const bool first_mono = MonochromeDisplay(p);
  const bool second_mono = MonochromeAdapter(p.second_display);
  if (first_mono == second_mono && !second_planar)
    return "second_display must sit on the other side (one monochrome, one colour)";
  return "";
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

uint32_t AddressableKbAboveOneMiB(const std::string& processor) {
  const auto model = ProcessorModel::FromName(processor).value_or(ProcessorModel(ProcessorModel::k80486));
  return model.AddressableKb() - MachineMemory::kOneMiB / 1024;
}

uint32_t MaxExtendedKb(const std::string& processor) {
  constexpr uint32_t kHmaKb = (MachineMemory::kHmaEnd - MachineMemory::kOneMiB) / 1024;
  const uint32_t reach = AddressableKbAboveOneMiB(processor);
  return reach > kHmaKb ? reach - kHmaKb : 0;
}

void CutMemoryToProcessor(MachineProfile& p) {
  const uint32_t reach = AddressableKbAboveOneMiB(p.processor);
  p.extended_kb = std::min(p.extended_kb, MaxExtendedKb(p.processor));
  if (p.cmos_extended_kb && reach) p.cmos_extended_kb = std::min(*p.cmos_extended_kb, reach);
  if (p.bios_extended_kb && reach) p.bios_extended_kb = std::min(*p.bios_extended_kb, reach);
  p.ramdisk_kb = std::min(p.ramdisk_kb, reach);
}

DisplayMonitor ActiveMonitor(const MachineProfile& p) {
  if (p.monitor != DisplayMonitor::kDefault) return p.monitor;
  switch (p.display) {
    case DisplayAdapter::kVga: return DisplayMonitor::kAnalog;
    case DisplayAdapter::kEga: case DisplayAdapter::kInColor: return DisplayMonitor::kEnhanced;
    case DisplayAdapter::kCga: return DisplayMonitor::kColour;
    default: return DisplayMonitor::kMonochrome;
  }
}

bool MonochromeDisplay(const MachineProfile& p) {
  return p.display != DisplayAdapter::kInColor && ActiveMonitor(p) == DisplayMonitor::kMonochrome;
}

uint32_t MachineProfile::PeriodHz() const {
  if (cpu_hz) return cpu_hz;
  const auto model = ProcessorModel::FromName(processor);
  return PeriodClock::UsualHz(model ? model->kind() : ProcessorModel::k80486);
}

std::string MachineProfile::ToToml() const {
  toml::table machine{{"name", name},
                      {"processor", processor},
                      {"fpu", fpu},
                      {"extended_kb", int64_t(extended_kb)},
                      {"clock", period_clock ? "period" : virtual_clock ? "virtual" : "real"},
                      {"clock_step_us", int64_t(clock_step_us)},
                      {"display", DisplayName(display)},
                      {"dos_version", std::to_string(dos_major) + "." + std::to_string(dos_minor)},
                      {"country", int64_t(country)}};
  if (cpu_hz) machine.insert("cpu_mhz", cpu_hz / 1e6);
  if (dram_refresh) machine.insert("dram_refresh", *dram_refresh);
  if (!start_time.empty()) machine.insert("start_time", start_time);
  if (monitor != DisplayMonitor::kDefault) machine.insert("monitor", MonitorName(monitor));
  if (second_display != DisplayAdapter::kNone) machine.insert("second_display", DisplayName(second_display));
  machine.insert("com1", SinkName(com1));
  if (!com1_file.empty()) machine.insert("com1_file", com1_file);
  if (cmos_extended_kb) machine.insert("cmos_extended_kb", int64_t(*cmos_extended_kb));
  if (bios_extended_kb) machine.insert("bios_extended_kb", int64_t(*bios_extended_kb));
  machine.insert("ramdisk_kb", int64_t(ramdisk_kb));
  machine.insert("xms", xms);
  if (xms_free_kb) machine.insert("xms_free_kb", int64_t(*xms_free_kb));
  machine.insert("xms_handles", int64_t(xms_handles));
  if (xms_free_handles) machine.insert("xms_free_handles", int64_t(*xms_free_handles));
  machine.insert("xms_umb_kb", int64_t(xms_umb_kb));
  machine.insert("virtual_8086", virtual_8086);
  machine.insert("cpu_engine", cpu_engine);
  toml::array drive_array;
  for (const auto& d : drives)
    drive_array.push_back(toml::table{{"letter", std::string(1, d.letter)}, {"path", d.host_dir}, {"volume", d.volume}});
  toml::array fault_array;
  for (const auto& f : faults)
    fault_array.push_back(toml::table{{"kind", f.kind},
                                      {"at", int64_t(f.at)},
                                      {"every", int64_t(f.every)},
                                      {"code", int64_t(f.code)}});
  toml::table root{{"machine", machine}, {"drive", drive_array}, {"fault", fault_array}};
  // BIOS hard disks.
  toml::array disk_array;
  for (const auto& d : disks) {
    toml::table disk{{"cylinders", int64_t(d.cylinders)},
                     {"heads", int64_t(d.heads)},
                     {"sectors", int64_t(d.sectors)},
                     {"track_to_track_us", int64_t(d.track_to_track_us)},
                     {"average_us", int64_t(d.average_us)},
                     {"full_stroke_us", int64_t(d.full_stroke_us)},
                     {"rpm", int64_t(d.rpm)},
                     {"backing", d.backing}};
    if (d.interleave) disk.insert("interleave", int64_t(*d.interleave));
    if (d.controller_us) disk.insert("controller_us", int64_t(*d.controller_us));
    if (d.track_buffer) disk.insert("track_buffer", *d.track_buffer);
    disk_array.push_back(std::move(disk));
  }
  root.insert("disk", disk_array);
  std::ostringstream out;
  out << root;
  return out.str();
}

namespace {

using profile_fields::Field;
using profile_fields::Value;

// The keys of each table, one line each with the code that reads it.
const Field<MachineProfile> kMachineFields[] = {
    // The name goes into result files and the tables that show them: one line of text.
    {"name", [](const Value& v, MachineProfile& p) {
       p.name = v.Text();
       if (std::any_of(p.name.begin(), p.name.end(), [](char c) { return uint8_t(c) < 0x20 || c == 0x7F; }))
         v.Refuse("must be one line without control characters");
     }},
    {"processor", [](const Value& v, MachineProfile& p) {
       p.processor = v.OneOf({"8086", "8088", "V30", "V20", "80186", "80188", "80286", "80386", "80486"});
     }},
    {"fpu", [](const Value& v, MachineProfile& p) { p.fpu = v.Flag(); }},
    {"extended_kb", [](const Value& v, MachineProfile& p) { p.extended_kb = uint32_t(v.Integer(0, 65536)); }},
    {"clock", [](const Value& v, MachineProfile& p) {
       const std::string kind = v.OneOf({"real", "virtual", "period"});
       p.virtual_clock = kind != "real";
       p.period_clock = kind == "period";
     }},
    {"dram_refresh", [](const Value& v, MachineProfile& p) { p.dram_refresh = v.Flag(); }},
    {"cpu_mhz", [](const Value& v, MachineProfile& p) { p.cpu_hz = uint32_t(std::lround(v.Number(0.1, 1000) * 1e6)); }},
    {"clock_step_us", [](const Value& v, MachineProfile& p) { p.clock_step_us = uint32_t(v.Integer(1, 1000000)); }},
    {"start_time", [](const Value& v, MachineProfile& p) {
       p.start_time = v.Text();
       if (!p.start_time.empty() && !ValidTimeOfDay(p.start_time)) v.Refuse("must be HH:MM:SS");
     }},
    {"display", [](const Value& v, MachineProfile& p) {
       p.display = *DisplayFromName(
           v.OneOf({"vga", "ega", "mono", "mda", "cga", "hercules", "hercules_plus", "incolor"}));
     }},
    {"monitor", [](const Value& v, MachineProfile& p) {
       p.monitor = *MonitorFromName(v.OneOf({"default", "colour", "monochrome", "enhanced", "analog"}));
     }},
    {"second_display", [](const Value& v, MachineProfile& p) {
       p.second_display = *DisplayFromName(
           v.OneOf({"none", "vga", "ega", "mono", "mda", "cga", "hercules", "hercules_plus", "incolor"}));
     }},
    {"dos_version", [](const Value& v, MachineProfile& p) {
       unsigned major = 0, minor = 0;
       char dot = 0;
       std::istringstream in(v.Text());
       if (!(in >> major >> dot >> minor) || dot != '.' || major > 9 || minor > 99 || !in.eof())
         v.Refuse("must look like \"6.22\"");
       p.dos_major = uint8_t(major);
       p.dos_minor = uint8_t(minor);
     }},
    {"country", [](const Value& v, MachineProfile& p) { p.country = uint16_t(v.Integer(1, 999)); }},
    {"com1", [](const Value& v, MachineProfile& p) { p.com1 = *SinkFromName(v.OneOf({"nowhere", "file", "pty"})); }},
    {"com1_file", [](const Value& v, MachineProfile& p) { p.com1_file = v.Text(); }},
    // Memory configuration.
    {"cmos_extended_kb", [](const Value& v, MachineProfile& p) { p.cmos_extended_kb = uint32_t(v.Integer(0, 65535)); }},
    {"bios_extended_kb", [](const Value& v, MachineProfile& p) { p.bios_extended_kb = uint32_t(v.Integer(0, 65535)); }},
    {"ramdisk_kb", [](const Value& v, MachineProfile& p) { p.ramdisk_kb = uint32_t(v.Integer(0, 65536 + 64)); }},
    {"xms", [](const Value& v, MachineProfile& p) { p.xms = v.Flag(); }},
    {"xms_free_kb", [](const Value& v, MachineProfile& p) { p.xms_free_kb = uint32_t(v.Integer(0, 65536)); }},
    {"xms_handles", [](const Value& v, MachineProfile& p) { p.xms_handles = uint16_t(v.Integer(1, 255)); }},
    {"xms_free_handles", [](const Value& v, MachineProfile& p) { p.xms_free_handles = uint16_t(v.Integer(0, 255)); }},
    {"xms_umb_kb", [](const Value& v, MachineProfile& p) { p.xms_umb_kb = uint16_t(v.Integer(0, 64)); }},
    {"virtual_8086", [](const Value& v, MachineProfile& p) { p.virtual_8086 = v.Flag(); }},
    {"cpu_engine", [](const Value& v, MachineProfile& p) { p.cpu_engine = v.OneOf({"translator", "interpreter"}); }},
};

const Field<DriveSpec> kDriveFields[] = {
    {"letter", [](const Value& v, DriveSpec& d) {
       const std::string letter = v.Text();
       if (letter.size() != 1 || !std::isalpha(uint8_t(letter[0]))) v.Refuse("must be one letter");
       d.letter = char(std::toupper(uint8_t(letter[0])));
     }},
    {"path", [](const Value& v, DriveSpec& d) { d.host_dir = v.Text(); }},
    {"volume", [](const Value& v, DriveSpec& d) { d.volume = v.Text(); }},
};

const Field<DiskSpec> kDiskFields[] = {
    {"cylinders", [](const Value& v, DiskSpec& d) { d.cylinders = uint16_t(v.Integer(1, 1024)); }},
    {"heads", [](const Value& v, DiskSpec& d) { d.heads = uint16_t(v.Integer(1, 255)); }},
    {"sectors", [](const Value& v, DiskSpec& d) { d.sectors = uint8_t(v.Integer(1, 63)); }},
    {"track_to_track_us", [](const Value& v, DiskSpec& d) { d.track_to_track_us = uint32_t(v.Integer(1, 1000000)); }},
    {"average_us", [](const Value& v, DiskSpec& d) { d.average_us = uint32_t(v.Integer(1, 1000000)); }},
    {"full_stroke_us", [](const Value& v, DiskSpec& d) { d.full_stroke_us = uint32_t(v.Integer(1, 1000000)); }},
    {"backing", [](const Value& v, DiskSpec& d) { d.backing = v.Text(); }},
    // The period clock's disk mechanics.
    {"rpm", [](const Value& v, DiskSpec& d) { d.rpm = uint16_t(v.Integer(300, 15000)); }},
    {"interleave", [](const Value& v, DiskSpec& d) { d.interleave = uint8_t(v.Integer(1, 62)); }},
    {"controller_us", [](const Value& v, DiskSpec& d) { d.controller_us = uint32_t(v.Integer(0, 100000)); }},
    {"track_buffer", [](const Value& v, DiskSpec& d) { d.track_buffer = v.Flag(); }},
};

const Field<FaultSpec> kFaultFields[] = {
    {"kind", [](const Value& v, FaultSpec& f) {
       const std::string kind = v.Text();
       const auto canonical = CanonicalFaultKind(kind);
       if (!canonical) v.Refuse("\"" + kind + "\" is no fault kind; known: " + KnownFaultKinds());
       f.kind = *canonical;
     }},
    {"at", [](const Value& v, FaultSpec& f) { f.at = uint32_t(v.Integer(1, UINT32_MAX)); }},
    {"every", [](const Value& v, FaultSpec& f) { f.every = uint32_t(v.Integer(0, UINT32_MAX)); }},
    {"code", [](const Value& v, FaultSpec& f) { f.code = int32_t(v.Integer(INT32_MIN, INT32_MAX)); }},
};

// The memory sizes of [machine] against what its processor addresses: an extended_kb
// left out becomes the most that fits, one given that does not fit is refused, as is a
// RAM disk, CMOS or BIOS size beyond the processor's reach.
void FitMemoryToProcessor(const toml::table& machine, MachineProfile& p) {
  const uint32_t max_extended = MaxExtendedKb(p.processor);
  const uint32_t reach = AddressableKbAboveOneMiB(p.processor);
  const std::string bus = std::to_string(reach / 1024 + 1) + " MiB " + (p.processor[0] == 'V' ? "a " : "an ") +
                          p.processor + " addresses";
  const auto refuse_above = [&](const char* key, uint32_t value, uint32_t most, const char* note) {
    if (value <= most) return;
    profile_fields::Refuse(machine.get(key)->source(), std::string(key) + " " + std::to_string(value) +
                                                           " does not fit the " + bus + ": at most " +
                                                           std::to_string(most) + note);
  };
  if (!machine.get("extended_kb")) p.extended_kb = std::min(p.extended_kb, max_extended);
  refuse_above("extended_kb", p.extended_kb, max_extended,
               reach ? " (the 64 KB above 1 MiB come first)" : " (no extended memory)");
  // Below the 80286 nothing reads the CMOS or INT 15h sizes.
  if (p.cmos_extended_kb && reach) refuse_above("cmos_extended_kb", *p.cmos_extended_kb, reach, "");
  if (p.bios_extended_kb && reach) refuse_above("bios_extended_kb", *p.bios_extended_kb, reach, "");
  refuse_above("ramdisk_kb", p.ramdisk_kb, reach, "");
}

// Reads every table of an array of tables ([[drive]], [[fault]]) into a list.
template <class T, size_t N>
std::vector<std::pair<T, toml::source_region>> ReadEach(const Value& v, const char* name,
                                                         const Field<T> (&fields)[N], const T& blank) {
  std::vector<std::pair<T, toml::source_region>> items;
  for (const toml::table* t : v.Tables()) {
    T item = blank;
    profile_fields::ReadTable<T>(*t, name, fields, item);
    items.emplace_back(item, t->source());
  }
  return items;
}

// The tables a profile may have.
const Field<MachineProfile> kTables[] = {
    {"machine", [](const Value& v, MachineProfile& p) {
       profile_fields::ReadTable<MachineProfile>(v.Table(), "[machine]", kMachineFields, p);
       FitMemoryToProcessor(v.Table(), p);
       if (p.com1 == SerialSink::kFile && p.com1_file.empty()) v.Refuse("has com1 = \"file\" without com1_file");
       if (const std::string problem = DisplayProblem(p); !problem.empty())
         profile_fields::Refuse(v.source(), "[machine]: " + problem);
       if (p.ramdisk_kb > p.extended_kb + 64) v.Refuse("has ramdisk_kb above extended_kb + 64");
       if (p.xms_free_handles && *p.xms_free_handles > p.xms_handles) v.Refuse("has xms_free_handles above xms_handles");
     }},
    {"drive", [](const Value& v, MachineProfile& p) {
       p.drives.clear();
       for (const auto& [d, at] : ReadEach(v, "[[drive]]", kDriveFields, DriveSpec{0, ""})) {
         if (d.letter == 0) profile_fields::Refuse(at, "a [[drive]] needs a letter");
         for (const auto& other : p.drives)
           if (other.letter == d.letter) profile_fields::Refuse(at, std::string("drive ") + d.letter + ": given twice");
         p.drives.push_back(d);
       }
     }},
    // BIOS hard disks: [[disk]] entries replace the default disk; `disk = []` has none.
    {"disk", [](const Value& v, MachineProfile& p) {
       p.disks.clear();
       for (const auto& [d, at] : ReadEach(v, "[[disk]]", kDiskFields, DiskSpec{})) {
         if (p.disks.size() == 4) profile_fields::Refuse(at, "at most 4 [[disk]] entries");
         if (d.interleave && *d.interleave >= d.sectors) profile_fields::Refuse(at, "interleave must be below sectors");
         if (d.track_to_track_us > d.average_us || d.average_us > d.full_stroke_us)
           profile_fields::Refuse(at, "seek times must rise: track_to_track_us <= average_us <= full_stroke_us");
         p.disks.push_back(d);
       }
     }},
    {"fault", [](const Value& v, MachineProfile& p) {
       for (const auto& [f, at] : ReadEach(v, "[[fault]]", kFaultFields, FaultSpec{})) {
         if (f.kind.empty()) profile_fields::Refuse(at, "a [[fault]] needs a kind");
         p.faults.push_back(f);
       }
     }},
};

}  // namespace

std::optional<MachineProfile> ParseMachineProfile(const std::string& text, std::string* error) {
  if (text.size() > kMaxProfileBytes) {
    *error = "profile: larger than " + std::to_string(kMaxProfileBytes) + " bytes";
    return std::nullopt;
  }
  if (const size_t parts = MostDottedKeyParts(text); parts > kMaxKeyParts) {
    *error = "profile: a dotted key of " + std::to_string(parts) + " parts; no key has more than " +
             std::to_string(kMaxKeyParts);
    return std::nullopt;
  }
  try {
    const toml::table root = toml::parse(text);
    MachineProfile p;
    profile_fields::ReadTable<MachineProfile>(root, "", kTables, p);
    // The machine keeps the profile's settings for its programs in a fixed space.
    if (const size_t settings = p.ToToml().size(); settings > kMaxProfileSettingsBytes) {
      *error = "profile: its settings take " + std::to_string(settings) + " bytes, more than the " +
               std::to_string(kMaxProfileSettingsBytes) + " a machine holds";
      return std::nullopt;
    }
    return p;
  } catch (const toml::parse_error& e) {
    std::ostringstream msg;
    msg << "profile: line " << e.source().begin.line << ": " << e.description();
    *error = msg.str();
  } catch (const profile_fields::ProfileError& e) {
    *error = std::string("profile: ") + e.what();
  }
  return std::nullopt;
}

std::optional<MachineProfile> LoadMachineProfile(const std::string& path, std::string* error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    *error = "machine profile " + path + " is a directory, not a file";
    return std::nullopt;
  }
  std::string text;
  if (!rt::ReadRegularFile(path, kMaxProfileBytes, &text, error)) {
    *error = "cannot read machine profile " + *error;
    return std::nullopt;
  }
  auto profile = ParseMachineProfile(text, error);
  if (!profile) {
    *error = path + ": " + *error;
    return std::nullopt;
  }
  for (auto& d : profile->drives) {
    if (d.host_dir.empty()) continue;
    d.host_dir = std::filesystem::absolute(d.host_dir, ec).lexically_normal().string();
    if (!std::filesystem::is_directory(d.host_dir, ec)) {
      *error = path + ": drive " + d.letter + ": path " + d.host_dir +
               (std::filesystem::exists(d.host_dir, ec) ? " is not a directory" : " does not exist");
      return std::nullopt;
    }
  }
  return profile;
}

}  // namespace vt
