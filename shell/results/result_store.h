#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/result_note.h"

namespace vt {

// One result item as the module reported it.
struct ResultItem {
  std::string test;  // the test that reported it
  std::string id;    // item id ("KORVA STREAM001")
  std::string name;
  std::string unit;
  uint32_t unit_string = 0;  // the unit's language string (0: none)
  uint16_t divisor = 1;  // plain value = value / divisor
  std::vector<uint64_t> interim;
  bool has_value = false;
  uint64_t value = 0;  // whole: a fast host's figure can pass 2^32
  std::string note;    // the module's remark on the value, if any
  std::optional<rt::ResultBasis> basis;  // the counts of the clock the figure rests on
  std::vector<std::string> faults;       // injected faults that fired during its test
  std::string memory_fs;                 // the file system when the storage it timed was memory
  std::string no_figure;                 // why the value stands for nothing measured
  std::string emulation;                 // the module's text: taken on the software emulation

  // Figures on fewer counts than this are coarse: one count more or less moves them by 1 %.
  static constexpr uint64_t kFineCounts = 100;
  // A figure whose timed interval took no count of its clock measured nothing.
  bool NoMeasurement() const { return !no_figure.empty() || (basis && basis->counts == 0); }
  bool Coarse() const { return basis && basis->counts > 0 && basis->counts < kFineCounts; }
};

// How a test ended: with its results; not applicable on this machine (the module said
// that hardware it needs is absent); reserved (a table entry that does nothing: it ends
// at the first request with no status line and no result); failed (an error, a module
// fault, or figures that measured nothing); cancelled (by the user, with no error).
enum class OutcomeKind { kProduced, kNotApplicable, kReserved, kFailed, kCancelled };

struct TestOutcome {
  std::string id;
  bool cancelled = false;
  bool had_error = false;
  int results = 0;
  std::vector<std::string> faults;  // module faults the shell found
  std::vector<std::string> errors;  // texts of the error boxes the test showed
  std::vector<std::string> injected;  // injected faults that fired (kind and count)
  std::string not_applicable;  // why the test does not apply to this machine
  // Why none of the test's figures is a measurement (every one "(none)"): it then failed.
  std::string measured_nothing;
  bool acted = false;  // a reply other than the string exchange and MSG_DONE
  std::vector<char> drives;  // DOS drives the test's dialogs chose
  // The last status line the test showed that was not empty (why a test has no result,
  // or a note on it), for the result file.
  std::string last_status;
  OutcomeKind Kind() const;
  // The test produced its results.
  bool Succeeded() const { return Kind() == OutcomeKind::kProduced; }
  // Nothing went wrong: it produced its results, or does not apply, or is reserved.
  bool Acceptable() const {
    const OutcomeKind k = Kind();
    return k != OutcomeKind::kFailed && k != OutcomeKind::kCancelled;
  }
  // "produced", "not applicable", "reserved", "failed", "cancelled" (result files).
  static const char* Name(OutcomeKind kind);
};

// One test as the shell drove it: how it ended and the items it reported, each with
// what its figure rests on; the run it belongs to, its group, start and duration are
// the run loop's.
struct TestRun {
  int run = 1;
  std::string group;
  std::string start;   // local time, ISO 8601
  double seconds = 0;  // how long the test took
  TestOutcome outcome;
  std::vector<ResultItem> items;  // in the order they first arrived

  // The item of that id, made when it first arrives.
  ResultItem& Item(const std::string& id);
};

// Every test a shell drove, its items in the order they arrived and its outcome; an
// item a test reports again, when it runs again, is the one item.
class ResultStore {
 public:
  void Add(const TestRun& run);
  const std::vector<ResultItem>& items() const { return items_; }
  const std::vector<TestOutcome>& outcomes() const { return outcomes_; }

 private:
  std::vector<ResultItem> items_;
  std::vector<TestOutcome> outcomes_;
};

}  // namespace vt
