#include "shell/results/run_record.h"

#include <ctime>
#include <map>
#include <tuple>

#include "shell/results/build_facts.h"
#include "shell/results/result_file_check.h"
#include "shell/results/result_file_keys.h"
#include "shell/results/run_statistics.h"
#include "shell/results/unit_conversion.h"

namespace vt {

namespace key = result_key;

const char* RunMode(bool quick) { return quick ? "quick" : "full"; }

nlohmann::json RunMetadata(const MachineProfile& profile, bool quick, const std::string& version,
                           const std::set<std::string>& groups, const HostFacts& host) {
  const size_t plus = version.find('+');
  nlohmann::json versions{{"vantor", version}};
  for (const auto& group : groups) versions[group] = version;
  return {{key::kFormatVersion, kResultFormatVersion},
          {key::kProfile, profile.name},
          {key::kProfileToml, profile.ToToml()},
          {key::kMode, RunMode(quick)},
          {key::kVersions, versions},
          {key::kBuild, ThisBuild().ToJson()},
          {key::kVersion, version.substr(0, plus)},
          {key::kCommit, plus == std::string::npos ? "" : version.substr(plus + 1)},
          {key::kHost, host.ToJson()}};
}

nlohmann::json ResultFileItem(const ResultItem& item) {
  nlohmann::json j{{key::kTest, item.test},
                   {key::kId, item.id},
                   {key::kName, item.name},
                   {key::kUnit, item.unit},
                   {key::kInterim, item.interim}};
  j[key::kValue] = item.has_value ? nlohmann::json(item.value) : nlohmann::json(nullptr);
  if (item.has_value && item.divisor > 1) j[key::kPlainValue] = double(item.value) / item.divisor;
  if (!item.note.empty()) j[key::kNote] = item.note;
  if (item.basis) {
    j[key::kBasis] = {{key::kBasisCounts, item.basis->counts},
                      {key::kBasisClock, item.basis->clock},
                      {key::kBasisResolution, item.basis->count_seconds}};
    j[key::kCoarse] = item.Coarse();
  }
  if (item.has_value) j[key::kMeasured] = !item.NoMeasurement();
  if (!item.no_figure.empty()) j[key::kNoFigure] = item.no_figure;
  if (!item.emulation.empty()) j[key::kEmulated] = item.emulation;
  if (!item.faults.empty()) j[key::kInjectedFaults] = item.faults;
  if (!item.memory_fs.empty()) j[key::kOnMemory] = item.memory_fs;
  return j;
}

nlohmann::json ResultFileTest(const TestOutcome& t) {
  nlohmann::json j{{key::kId, t.id},
                   {key::kOutcome, TestOutcome::Name(t.Kind())},
                   {key::kSucceeded, t.Succeeded()},
                   {key::kCancelled, t.cancelled},
                   {key::kError, t.had_error},
                   {key::kFaults, t.faults},
                   {key::kErrors, t.errors},
                   {key::kInjectedFaults, t.injected},
                   {key::kLastStatus, t.last_status}};
  if (t.Kind() == OutcomeKind::kNotApplicable) j[key::kReason] = t.not_applicable;
  if (t.Kind() == OutcomeKind::kFailed && !t.measured_nothing.empty()) j[key::kReason] = t.measured_nothing;
  return j;
}

RunRecord::RunRecord(nlohmann::json metadata, int runs, const ShellTexts& texts)
    : metadata_(std::move(metadata)), texts_(texts) {
  metadata_[key::kRuns] = runs;
  metadata_[key::kStart] = Now();
  metadata_[key::kDate] = metadata_[key::kStart];
  metadata_[key::kComplete] = false;
}

std::string RunRecord::Now() {
  std::time_t t = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", std::localtime(&t));
  return text;
}

void RunRecord::Add(TestRun test) { tests_.push_back(std::move(test)); }

void RunRecord::Finish(bool complete) {
  metadata_[key::kEnd] = Now();
  metadata_[key::kComplete] = complete;
}

void RunRecord::AddCommandLineError(const std::string& text) { metadata_[key::kCommandLineErrors].push_back(text); }

std::string RunRecord::Json() const {
  nlohmann::json root;
  root[key::kMetadata] = metadata_;
  root[key::kResults] = nlohmann::json::array();
  root[key::kTests] = nlohmann::json::array();
  // Items in the order they first arrived, with their final values over the runs; a
  // module built twice (MEMTIM, MEMTIF) reports the same ids, told apart by its group.
  std::vector<std::pair<std::string, const ResultItem*>> order;
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<double>> values;
  for (const auto& t : tests_) {
    nlohmann::json test = ResultFileTest(t.outcome);
    test[key::kRun] = t.run;
    test[key::kGroup] = t.group;
    test[key::kStart] = t.start;
    test[key::kDuration] = t.seconds;
    root[key::kTests].push_back(test);
    for (const auto& item : t.items) {
      nlohmann::json j = ResultFileItem(item);
      j[key::kRun] = t.run;
      j[key::kGroup] = t.group;
      j[key::kUnitString] = StringIdText(item.unit_string);
      j[key::kDivisor] = item.divisor;
      if (item.has_value) {
        const ReadableValue r = MakeReadable(item.value, item.unit_string, item.id, item.divisor, item.unit, texts_);
        j[key::kPlainValue] = r.number;
        j[key::kPlainUnit] = r.unit;
        // The statistics are of measurements: a run whose interval took no count is left out.
        auto [at, added] = values.try_emplace({t.group, item.test, item.id});
        if (added) order.push_back({t.group, &item});
        if (!item.NoMeasurement()) at->second.push_back(double(item.value));
      }
      root[key::kResults].push_back(j);
    }
  }
  root[key::kSummary] = nlohmann::json::array();
  for (const auto& [group, item] : order) {
    const RunStatistics s = Summarize(values[{group, item->test, item->id}]);
    root[key::kSummary].push_back({{key::kGroup, group},
                                   {key::kTest, item->test},
                                   {key::kId, item->id},
                                   {key::kName, item->name},
                                   {key::kRuns, s.runs},
                                   {key::kMean, s.mean},
                                   {key::kMin, s.min},
                                   {key::kMax, s.max},
                                   {key::kRsdPercent, s.rsd_percent}});
  }
  return root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace vt
