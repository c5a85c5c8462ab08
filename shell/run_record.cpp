#include "shell/run_record.h"

#include <ctime>
#include <map>
#include <tuple>

#include "shell/run_statistics.h"
#include "shell/unit_conversion.h"

namespace vt {

RunRecord::RunRecord(nlohmann::json metadata, int runs, const ShellTexts& texts)
    : metadata_(std::move(metadata)), texts_(texts) {
  metadata_["runs"] = runs;
  metadata_["start"] = Now();
  metadata_["date"] = metadata_["start"];
  metadata_["complete"] = false;
}

std::string RunRecord::Now() {
  std::time_t t = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", std::localtime(&t));
  return text;
}

void RunRecord::Add(TestRun test) { tests_.push_back(std::move(test)); }

void RunRecord::Finish(bool complete) {
  metadata_["end"] = Now();
  metadata_["complete"] = complete;
}

std::string RunRecord::Json() const {
  nlohmann::json root;
  root["metadata"] = metadata_;
  root["results"] = nlohmann::json::array();
  root["tests"] = nlohmann::json::array();
  // Items in the order they first arrived, with their final values over the runs; a
  // module built twice (MEMTIM, MEMTIF) reports the same ids, told apart by its group.
  std::vector<std::pair<std::string, const ResultItem*>> order;
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<double>> values;
  for (const auto& t : tests_) {
    nlohmann::json test = ResultStore::OutcomeJson(t.outcome);
    test["run"] = t.run;
    test["group"] = t.group;
    test["start"] = t.start;
    test["duration_s"] = t.seconds;
    root["tests"].push_back(test);
    for (const auto& item : t.items) {
      nlohmann::json j = ResultStore::ItemJson(item);
      j["run"] = t.run;
      j["group"] = t.group;
      j["unit_string"] = StringIdText(item.unit_string);
      j["divisor"] = item.divisor;
      if (item.has_value) {
        const ReadableValue r = MakeReadable(item.value, item.unit_string, item.id, item.divisor, item.unit, texts_);
        j["plain_value"] = r.number;
        j["plain_unit"] = r.unit;
        // The statistics are of measurements: a run whose interval took no count is left out.
        auto [at, added] = values.try_emplace({t.group, item.test, item.id});
        if (added) order.push_back({t.group, &item});
        if (!item.NoMeasurement()) at->second.push_back(double(item.value));
      }
      root["results"].push_back(j);
    }
  }
  root["summary"] = nlohmann::json::array();
  for (const auto& [group, item] : order) {
    const RunStatistics s = Summarize(values[{group, item->test, item->id}]);
    root["summary"].push_back({{"group", group},
                               {"test", item->test},
                               {"id", item->id},
                               {"name", item->name},
                               {"runs", s.runs},
                               {"mean", s.mean},
                               {"min", s.min},
                               {"max", s.max},
                               {"rsd_percent", s.rsd_percent}});
  }
  return root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace vt
