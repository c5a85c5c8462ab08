#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace vt {

// How this vantor was built, for the result file's metadata: the build type, the
// compiler, whether sanitizers are in; "release" when the figures are a release build's
// (optimised, no sanitizers).
struct BuildFacts {
  std::string type;      // "Release", "Debug", "RelWithDebInfo", ... ("" when none was given)
  std::string compiler;  // "GNU 12.2.0"
  bool sanitizers = false;
  bool release() const { return !sanitizers && (type == "Release" || type == "RelWithDebInfo" || type == "MinSizeRel"); }
  nlohmann::json ToJson() const;
  // What names a non-release build in the table's warning ("Debug, sanitizers"); "" for
  // a release build.
  std::string Label() const;
};

// This program's build.
BuildFacts ThisBuild();

}  // namespace vt
