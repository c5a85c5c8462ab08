// cpu_conformance: runs hardware-captured single-instruction test suites (MOO files and
// the suite's metadata.json) on the processor's engines and reports the pass rates.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include "tools/conformance/failure_table.h"
#include "tools/conformance/known_failures.h"
#include "tools/conformance/subset.h"
#include "tools/conformance/suite_run.h"

namespace {

using namespace vt::conformance;
using vt::cpu::Engine;

struct Options {
  std::vector<std::string> suites;
  std::string engine = "both";
  std::vector<std::string> forms;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency() / 2);
  size_t show = 0;
  bool cycles = false;
  std::string markdown;
  std::string subset;
  size_t per_form = 32;
  std::string known_failures;
  std::string subsets;
};

void PrintForms(const std::vector<FormResult>& results, const Options& o) {
  // One line per form and class, the engines side by side.
  std::map<std::string, std::map<std::string, std::map<Engine, Tally>>> table;
  std::map<std::string, const FormResult*> timed;  // the interpreter's, which counts cycles
  for (const FormResult& r : results) {
    for (const auto& [cls, t] : r.by_class) table[r.form][cls][r.engine] = t;
    if (!timed.count(r.form) || r.engine == Engine::kInterpreter) timed[r.form] = &r;
  }
  std::printf("%-6s %-24s", "form", "class");
  for (Engine e : {Engine::kInterpreter, Engine::kTranslator}) std::printf(" %22s", vt::cpu::EngineName(e));
  if (o.cycles) std::printf("  cycles: captured modelled error");
  std::printf("\n");
  for (const auto& [form, classes] : table) {
    for (const auto& [cls, engines] : classes) {
      std::printf("%-6s %-24s", form.c_str(), cls.c_str());
      for (Engine e : {Engine::kInterpreter, Engine::kTranslator}) {
        auto it = engines.find(e);
        if (it == engines.end()) {
          std::printf(" %22s", "-");
          continue;
        }
        const Tally& t = it->second;
        char text[40];
        std::snprintf(text, sizeof text, "%u/%u %6.2f %%", t.passed, t.total, t.total ? 100.0 * t.passed / t.total : 0.0);
        std::printf(" %22s", text);
      }
      if (o.cycles) {
        const FormResult& r = *timed[form];
        if (r.timed.empty() || cls != kNormalClass) std::printf("  %u", r.MedianCycles());
        else std::printf("  %u %u %+.1f %%", r.MedianTimedCaptured(), r.MedianModelled(), CycleError(r));
      }
      std::printf("\n");
    }
  }
}

void PrintFailures(const std::vector<FormResult>& results, size_t show) {
  for (const FormResult& r : results) {
    for (const auto& [key, g] : r.failures) {
      std::printf("  %-6s %-11s %6u  %s%s\n", r.form.c_str(), vt::cpu::EngineName(r.engine), g.count, key.c_str(),
                  g.flags ? (" (" + FlagNames(g.flags) + ")").c_str() : "");
      for (size_t i = 0; i < std::min(show, g.examples.size()); ++i) std::printf("      %s\n", g.examples[i].c_str());
    }
  }
}

// The share of the documented forms whose modelled median is within 10 % of the
// captured one, and the forms outside.
std::string CycleSummary(Suite suite, const std::vector<FormResult>& results) {
  unsigned within = 0, documented = 0;
  std::string outside;
  for (const FormResult& r : results) {
    if (r.engine != Engine::kInterpreter || !IsDocumented(r)) continue;
    ++documented;
    if (CyclesWithin(r)) ++within;
    else outside += " " + r.form;
  }
  char text[160];
  std::snprintf(text, sizeof text, "cycles: %s %u/%u documented forms within 10 %% (%.1f %%); outside:",
                SuiteName(suite), within, documented, documented ? 100.0 * within / documented : 0.0);
  return text + outside;
}

int WriteSubset(const std::string& directory, const Options& o) {
  const SuiteFacts facts = SuiteFacts::Read(directory);
  SingleStepRunner runner(facts.metadata.suite());
  MooFile out;
  for (const auto& [form, path] : SuiteFiles(directory)) {
    if (!o.forms.empty() && std::find(o.forms.begin(), o.forms.end(), form) == o.forms.end()) continue;
    MooFile file = ReadMooFile(path);
    out.cpu = file.cpu;
    for (MooTest& t : ChooseSubset(file.tests, facts, o.per_form, &runner)) {
      t.form = form;
      t.hash = {};  // the form and index name the test
      out.tests.push_back(std::move(t));
    }
  }
  WriteMooFile(o.subset, out);
  std::printf("%zu tests of %s in %s\n", out.tests.size(), SuiteName(facts.metadata.suite()), o.subset.c_str());
  return 0;
}

std::vector<Engine> EnginesOf(const Options& o) {
  std::vector<Engine> engines;
  if (o.engine != "translator") engines.push_back(Engine::kInterpreter);
  if (o.engine != "interpreter") engines.push_back(Engine::kTranslator);
  return engines;
}

// Both subsets kept in `directory`: their results by suite and engine.
KnownFailures::Results RunSubsets(const std::string& directory, const std::vector<Engine>& engines,
                                  size_t max_examples) {
  KnownFailures::Results results;
  for (Suite suite : {Suite::k8086, Suite::k80286}) {
    const SubsetFiles subset = SubsetFiles::Read(directory, suite);
    SingleStepRunner runner(suite);
    for (Engine e : engines) results[suite][e] = RunSubset(runner, subset, e, max_examples);
  }
  return results;
}

// The subsets' report, as for whole suites.
int PrintSubsets(const std::string& directory, const Options& o) {
  for (const auto& [suite, engines] : RunSubsets(directory, EnginesOf(o), std::max<size_t>(o.show, 1))) {
    std::vector<FormResult> results;
    for (const auto& [engine, forms] : engines)
      for (const auto& [form, r] : forms) results.push_back(r);
    std::printf("== %s subset (%s)\n", SuiteName(suite), directory.c_str());
    PrintForms(results, o);
    std::printf("failures (form, engine, tests, class: how the run ended and what differs):\n");
    PrintFailures(results, o.show);
    if (o.cycles) std::printf("%s\n", CycleSummary(suite, results).c_str());
  }
  return 0;
}

// The suites' report: per form and class, the failures, the other classes' totals, then
// a line per engine and suite with the documented forms' figure.
int RunSuites(const Options& o) {
  SuiteRunOptions run;
  run.engines = EnginesOf(o);
  run.forms = {o.forms.begin(), o.forms.end()};
  run.jobs = o.jobs;
  run.max_examples = std::max<size_t>(o.show, 1);
  std::vector<std::string> summary;
  FailureTable table;
  for (const std::string& directory : o.suites) {
    run.directory = directory;
    Suite suite;
    const std::vector<FormResult> results = RunSuite(run, &suite);
    std::printf("== %s suite (%s): %zu forms\n", SuiteName(suite), directory.c_str(), results.size() / run.engines.size());
    PrintForms(results, o);
    std::printf("failures (form, engine, tests, class: how the run ended and what differs):\n");
    PrintFailures(results, o.show);
    table.Add(suite, results);
    if (o.cycles) summary.push_back(CycleSummary(suite, results));
    for (Engine e : run.engines) {
      std::map<std::string, Tally> totals;
      for (const FormResult& r : results)
        if (r.engine == e)
          for (const auto& [cls, t] : r.by_class) totals[cls].passed += t.passed, totals[cls].total += t.total;
      for (const auto& [cls, t] : totals)
        if (cls != kNormalClass)
          std::printf("other: %s %s %s %u/%u\n", vt::cpu::EngineName(e), SuiteName(suite), cls.c_str(), t.passed, t.total);
      const Tally& n = totals[kNormalClass];
      summary.push_back(std::string("conformance: ") + vt::cpu::EngineName(e) + " " + SuiteName(suite) + " " +
                        std::to_string(n.passed) + "/" + std::to_string(n.total));
    }
  }
  if (!o.markdown.empty()) {
    std::ofstream md(o.markdown);
    md << table.Markdown();
  }
  for (const std::string& line : summary) std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"cpu_conformance: runs single-instruction processor test suites on both engines"};
  app.add_option("suites", o.suites, "Suite directories (the MOO files and metadata.json)");
  app.add_option("--engine", o.engine, "interpreter, translator or both")
      ->check(CLI::IsMember({"interpreter", "translator", "both"}));
  app.add_option("--form", o.forms, "Only these forms (file names without .MOO.gz: 00,80.3); repeatable")
      ->delimiter(',')
      ->allow_extra_args(false);
  app.add_option("--jobs,-j", o.jobs, "Worker processes")->check(CLI::Range(1, 256));
  app.add_option("--show", o.show, "Failing examples to list per form and kind of failure");
  app.add_flag("--cycles", o.cycles,
               "Print each form's median cycles as captured and as modelled (interpreter), with the error");
  app.add_option("--markdown", o.markdown, "Write the failures as a Markdown table to this file");
  app.add_option("--write-subset", o.subset, "Write a subset of the (single) suite to this MOO file instead");
  app.add_option("--per-form", o.per_form, "Tests per form in the subset");
  app.add_option("--subsets", o.subsets, "Run the subsets kept in this directory instead of suites");
  app.add_option("--known-failures", o.known_failures,
                 "Print the known failures list of the subsets in this directory (no suites)");
  CLI11_PARSE(app, argc, argv);

  try {
    if (!o.known_failures.empty()) {
      std::printf("%s", KnownFailures::Write(RunSubsets(o.known_failures, {Engine::kInterpreter, Engine::kTranslator}, 0)).c_str());
      return 0;
    }
    if (!o.subsets.empty()) return PrintSubsets(o.subsets, o);
    if (o.suites.empty()) throw std::runtime_error("no suite directory given");
    if (!o.subset.empty()) {
      if (o.suites.size() != 1) throw std::runtime_error("--write-subset takes one suite");
      return WriteSubset(o.suites[0], o);
    }
    return RunSuites(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cpu_conformance: %s\n", e.what());
    return 2;
  }
}
