#include "tools/conformance/suite_metadata.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace vt::conformance {
namespace {

FormStatus StatusFromName(const std::string& s) {
  if (s == "normal") return FormStatus::kNormal;
  if (s == "alias") return FormStatus::kAlias;
  if (s == "undocumented") return FormStatus::kUndocumented;
  if (s == "undefined") return FormStatus::kUndefined;
  if (s == "fpu") return FormStatus::kFpu;
  if (s == "prefix") return FormStatus::kPrefix;
  if (s == "extension") return FormStatus::kExtension;
  return FormStatus::kUnknown;
}

FormFacts FactsOf(const nlohmann::json& j) {
  FormFacts f;
  f.status = StatusFromName(j.value("status", ""));
  f.flags_mask = uint16_t(j.value("flags-mask", 0xFFFF));
  return f;
}

std::string Hex(uint8_t b) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

}  // namespace

const char* SuiteName(Suite suite) { return suite == Suite::k8086 ? "8086" : "80286"; }

const char* StatusName(FormStatus status) {
  switch (status) {
    case FormStatus::kNormal: return "normal";
    case FormStatus::kAlias: return "alias";
    case FormStatus::kUndocumented: return "undocumented";
    case FormStatus::kUndefined: return "undefined";
    case FormStatus::kFpu: return "fpu";
    case FormStatus::kPrefix: return "prefix";
    case FormStatus::kExtension: return "extension";
    case FormStatus::kUnknown: break;
  }
  return "unknown";
}

SuiteMetadata SuiteMetadata::Read(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  const nlohmann::json j = nlohmann::json::parse(in);
  SuiteMetadata m;
  const std::string cpu = j.value("cpu", "");
  if (cpu == "8086") m.suite_ = Suite::k8086;
  else if (cpu == "286") m.suite_ = Suite::k80286;
  else throw std::runtime_error(path + ": unknown processor '" + cpu + "'");
  for (const auto& [key, value] : j.at("opcodes").items()) {
    Entry e;
    e.facts = FactsOf(value);
    if (value.contains("reg"))
      for (const auto& [reg, facts] : value["reg"].items()) e.by_reg[std::stoi(reg)] = FactsOf(facts);
    m.opcodes_[key] = e;
  }
  return m;
}

size_t SuiteMetadata::OpcodeOffset(const std::vector<uint8_t>& bytes) const {
  size_t i = 0;
  while (i < bytes.size()) {
    auto it = opcodes_.find(Hex(bytes[i]));
    if (it == opcodes_.end() || it->second.facts.status != FormStatus::kPrefix) break;
    ++i;
  }
  return i;
}

FormFacts SuiteMetadata::Of(const std::vector<uint8_t>& bytes) const {
  size_t i = OpcodeOffset(bytes);
  if (i >= bytes.size()) return {};
  std::string key = Hex(bytes[i]);
  auto it = opcodes_.find(key);
  if (it != opcodes_.end() && it->second.facts.status == FormStatus::kExtension && i + 1 < bytes.size()) {
    key += Hex(bytes[++i]);
    it = opcodes_.find(key);
  }
  if (it == opcodes_.end()) return {};
  const Entry& e = it->second;
  if (e.by_reg.empty()) return e.facts;
  if (i + 1 >= bytes.size()) return {};
  auto reg = e.by_reg.find((bytes[i + 1] >> 3) & 7);
  return reg == e.by_reg.end() ? FormFacts{} : reg->second;
}

}  // namespace vt::conformance
