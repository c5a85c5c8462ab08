#include "shell/results/build_facts.h"

namespace vt {

nlohmann::json BuildFacts::ToJson() const {
  return {{"type", type}, {"compiler", compiler}, {"sanitizers", sanitizers}, {"release", release()}};
}

std::string BuildFacts::Label() const {
  if (release()) return "";
  return (type.empty() ? std::string("no build type") : type) + (sanitizers ? ", sanitizers" : "");
}

BuildFacts ThisBuild() {
  BuildFacts b;
  b.type = VT_BUILD_TYPE;
  b.compiler = VT_COMPILER;
  b.sanitizers = VT_SANITIZED;
  return b;
}

}  // namespace vt
