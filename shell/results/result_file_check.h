#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace vt {

// The version of the result file's format this vantor writes (metadata.format_version,
// docs/result-file.schema.json); a file of a later one is not read.
constexpr int kResultFormatVersion = 1;

// Checks a result file read back before anything reads its fields: an object with
// "metadata" (an object), "results" and "tests" (arrays of objects), and every field
// that `vantor results`, `compare`, `report` and the run's time estimate read of the
// type they read it as (a field may be missing; the readers have its default). ""
// when the file is sound, else the first bad field and what it must hold
// ("tests[0].succeeded must be true or false").
std::string CheckResultFile(const nlohmann::json& doc);

}  // namespace vt
