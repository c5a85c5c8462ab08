#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vt {

// One result item as the module reported it.
struct ResultItem {
  std::string test;  // the test that reported it
  std::string id;    // item id ("KORVA STREAM001")
  std::string name;
  std::string unit;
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

  // The table printed at the end of a run.
  std::string Table() const;
  // The JSON result file: metadata and every item with its interim values.
  std::string Json(const std::map<std::string, std::string>& metadata,
                   const std::map<std::string, std::string>& versions) const;

  static std::string PlainValue(uint32_t value, uint16_t divisor);

 private:
  std::vector<ResultItem> items_;
  std::vector<TestOutcome> outcomes_;
};

}  // namespace vt
