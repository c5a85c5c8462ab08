#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/conformance/suite_run.h"

namespace vt::conformance {

// The failures of suite runs as a Markdown table: a row per form and kind of failure,
// its count on each engine and one example.
class FailureTable {
 public:
  void Add(Suite suite, const std::vector<FormResult>& results);
  std::string Markdown() const;

 private:
  struct Row {
    uint32_t interpreter = 0, translator = 0;
    uint16_t flags = 0;
    std::string example;
  };
  // By suite, then (form, class), then kind of failure (Outcome::Signature).
  std::map<std::string, std::map<std::pair<std::string, std::string>, std::map<std::string, Row>>> rows_;
  std::map<std::string, std::pair<uint32_t, uint32_t>> normal_totals_;  // by "suite engine"
};

}  // namespace vt::conformance
