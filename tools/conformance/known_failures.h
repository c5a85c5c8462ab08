#pragma once
#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/cpu/cpu.h"
#include "tools/conformance/suite_run.h"

namespace vt::conformance {

// The forms of the conformance subset that fail today, a line each:
// "SUITE FORM [ENGINE]  # what fails" (no engine: on both); '#' starts a comment.
class KnownFailures {
 public:
  static KnownFailures Parse(std::istream& in);
  std::set<std::string> Of(Suite suite, cpu::Engine engine) const;

  // The list for a subset's results, by suite and engine, then form.
  using Results = std::map<Suite, std::map<cpu::Engine, std::map<std::string, FormResult>>>;
  static std::string Write(const Results& results);

 private:
  struct Entry {
    std::string suite, form, engine;
  };
  std::vector<Entry> entries_;
};

}  // namespace vt::conformance
