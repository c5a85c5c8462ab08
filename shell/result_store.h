#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vt {

// One result item as the module reported it.
struct ResultItem {
  std::string test;  // the test that reported it
  std::string id;    // item id ("KORVA STREAM001")
  std::string name;
  std::string unit;
  uint32_t unit_string = 0;  // the unit's language string (0: none)
  uint16_t divisor = 1;  // plain value = value / divisor
  std::vector<uint32_t> interim;
  bool has_value = false;
  uint32_t value = 0;
  std::string note;  // the module's remark on the value, if any
};

struct TestOutcome {
  std::string id;
  bool cancelled = false;
  bool had_error = false;
  int results = 0;
  std::vector<std::string> faults;
  std::vector<std::string> errors;  // texts of the error boxes the test showed
  // The last status line the test showed that was not empty (why a test has no result,
  // or a note on it), for the result file.
  std::string last_status;
  // A test that ends without results and without a fault (a reserved test) succeeds.
  bool Succeeded() const { return !cancelled && !had_error && faults.empty(); }
};

// Results of a run, in the order they arrived, and the outcome of every test.
class ResultStore {
 public:
  ResultItem& Item(const std::string& test, const std::string& id);
  const std::vector<ResultItem>& items() const { return items_; }
  std::vector<TestOutcome>& outcomes() { return outcomes_; }
  const std::vector<TestOutcome>& outcomes() const { return outcomes_; }

  // The JSON result file: metadata and every item with its interim values.
  std::string Json(const std::map<std::string, std::string>& metadata,
                   const std::map<std::string, std::string>& versions) const;

  // One item and one test outcome as the result file holds them.
  static nlohmann::json ItemJson(const ResultItem& item);
  static nlohmann::json OutcomeJson(const TestOutcome& outcome);

 private:
  std::vector<ResultItem> items_;
  std::vector<TestOutcome> outcomes_;
};

}  // namespace vt
