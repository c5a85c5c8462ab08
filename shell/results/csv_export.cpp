#include "shell/results/csv_export.h"

#include <vector>

#include "shell/results/result_file_keys.h"

namespace vt {

namespace key = result_key;

namespace {

std::string Field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A field of an item as its text: strings as they are, numbers as JSON writes them
// (whole raw values in full), flags as true/false, a missing field empty.
std::string Cell(const nlohmann::json& item, const char* key) {
  const auto v = item.find(key);
  if (v == item.end() || v->is_null()) return "";
  if (v->is_string()) return v->get<std::string>();
  if (v->is_array()) {
    std::string joined;
    for (const auto& e : *v) joined += (joined.empty() ? "" : "; ") + (e.is_string() ? e.get<std::string>() : e.dump());
    return joined;
  }
  return v->dump();
}

}  // namespace

std::string ResultsCsv(const SavedResults& file) {
  static const std::vector<const char*> kColumns{key::kGroup,      key::kTest,           key::kId,       key::kName,
                                                 key::kRun,        key::kValue,          key::kDivisor,  key::kUnit,
                                                 key::kPlainValue, key::kPlainUnit,      key::kMeasured, key::kCoarse,
                                                 key::kNote,       key::kInjectedFaults, key::kOnMemory};
  std::string out;
  for (const char* c : kColumns) {
    if (!out.empty()) out += ',';
    out += c;
  }
  out += "\r\n";
  for (const auto& item : file.doc[key::kResults]) {
    std::string line;
    for (size_t i = 0; i < kColumns.size(); ++i) {
      if (i) line += ',';
      line += Field(Cell(item, kColumns[i]));
    }
    out += line + "\r\n";
  }
  return out;
}

}  // namespace vt
