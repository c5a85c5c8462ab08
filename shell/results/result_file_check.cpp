#include "shell/results/result_file_check.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "shell/results/result_file_keys.h"

namespace vt {
namespace {

using nlohmann::json;
namespace key = result_key;

enum class Holds { kText, kFlag, kRuns, kDivisor, kValue, kSeconds, kFormatVersion };

struct FieldRule {
  const char* name;
  Holds holds;
};

// The fields the readers take from each part of the file.
constexpr FieldRule kMetadataFields[] = {
    {key::kStart, Holds::kText}, {key::kDate, Holds::kText}, {key::kProfile, Holds::kText},
    {key::kMode, Holds::kText},  {key::kRuns, Holds::kRuns}, {key::kFormatVersion, Holds::kFormatVersion},
};
constexpr FieldRule kItemFields[] = {
    {key::kTest, Holds::kText},       {key::kId, Holds::kText},     {key::kGroup, Holds::kText},
    {key::kName, Holds::kText},       {key::kUnit, Holds::kText},   {key::kUnitString, Holds::kText},
    {key::kDivisor, Holds::kDivisor}, {key::kValue, Holds::kValue}, {key::kRun, Holds::kRuns},
};
constexpr FieldRule kTestFields[] = {
    {key::kId, Holds::kText},
    {key::kSucceeded, Holds::kFlag},
    {key::kDuration, Holds::kSeconds},
    {key::kRun, Holds::kRuns},
};

bool WholeIn(const json& v, int64_t low, int64_t high) {
  if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t(high);
  return v.is_number_integer() && v.get<int64_t>() >= low && v.get<int64_t>() <= high;
}

// "" when `v` holds what the rule asks, else what it must hold.
const char* Mismatch(const json& v, Holds holds) {
  switch (holds) {
    case Holds::kText: return v.is_string() ? "" : "must be text";
    case Holds::kFlag: return v.is_boolean() ? "" : "must be true or false";
    case Holds::kRuns:
      return WholeIn(v, 1, std::numeric_limits<int32_t>::max()) ? "" : "must be a whole number from 1";
    case Holds::kFormatVersion:
      return WholeIn(v, 1, kResultFormatVersion) ? "" : "is not a format this vantor reads (it reads 1)";
    case Holds::kDivisor: return WholeIn(v, 0, 65535) ? "" : "must be a whole number from 0 to 65535";
    case Holds::kValue: return v.is_null() || v.is_number_unsigned() ? "" : "must be a whole number from 0 or null";
    case Holds::kSeconds:
      // No test lasts 115 days: a larger time is no duration.
      return v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 1e7 ? ""
                                                                             : "must be a number of seconds from 0 to 1e7";
  }
  return "";
}

template <size_t N>
std::string CheckObject(const json& object, const std::string& where, const FieldRule (&rules)[N]) {
  if (!object.is_object()) return where + " must be an object";
  for (const FieldRule& rule : rules) {
    const auto v = object.find(rule.name);
    if (v == object.end()) continue;
    if (const char* why = Mismatch(*v, rule.holds); *why) return where + "." + rule.name + " " + why;
  }
  return "";
}

template <size_t N>
std::string CheckList(const json& doc, const char* name, const FieldRule (&rules)[N]) {
  const auto list = doc.find(name);
  if (list == doc.end()) return std::string("no ") + name;
  if (!list->is_array()) return std::string(name) + " must be a list";
  for (size_t i = 0; i < list->size(); ++i)
    if (std::string why = CheckObject((*list)[i], std::string(name) + "[" + std::to_string(i) + "]", rules);
        !why.empty())
      return why;
  return "";
}

}  // namespace

std::string CheckResultFile(const json& doc) {
  if (!doc.is_object()) return "no metadata, results and tests";
  const auto metadata = doc.find(key::kMetadata);
  if (metadata == doc.end()) return "no metadata";
  if (std::string why = CheckObject(*metadata, key::kMetadata, kMetadataFields); !why.empty()) return why;
  if (std::string why = CheckList(doc, key::kResults, kItemFields); !why.empty()) return why;
  return CheckList(doc, key::kTests, kTestFields);
}

}  // namespace vt
