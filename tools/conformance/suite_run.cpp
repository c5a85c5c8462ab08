#include "tools/conformance/suite_run.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vt::conformance {
namespace {

using cpu::Engine;

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  std::string s;
  char text[4];
  for (uint8_t b : bytes) {
    std::snprintf(text, sizeof text, "%s%02X", s.empty() ? "" : " ", b);
    s += text;
  }
  return s;
}

// "name [bytes] at CS:IP (test N, hash H):" and what differs; the index and hash find
// the test in its suite file.
std::string Example(const MooTest& test, const Outcome& outcome) {
  char where[48];
  std::snprintf(where, sizeof where, " at %04X:%04X (test %u", test.initial.regs[kCs], test.initial.regs[kIp],
                test.index);
  std::string s = test.name + " [" + HexBytes(test.bytes) + "]" + where;
  if (test.hash != std::array<uint8_t, 20>{}) s += ", hash " + test.HashText();
  return s + "):" + outcome.Details();
}

nlohmann::json ToJson(const FormResult& r) {
  nlohmann::json j;
  j["form"] = r.form;
  j["engine"] = cpu::EngineName(r.engine);
  for (const auto& [cls, t] : r.by_class) j["classes"][cls] = {t.passed, t.total};
  for (const auto& [key, f] : r.failures) j["failures"][key] = {{"count", f.count}, {"flags", f.flags}, {"examples", f.examples}};
  j["cycles"] = r.cycles;
  j["timed"] = r.timed;
  return j;
}

FormResult FromJson(const nlohmann::json& j) {
  FormResult r;
  r.form = j.at("form");
  r.engine = cpu::EngineFromName(j.at("engine")).value();
  if (j.contains("classes"))
    for (const auto& [cls, t] : j["classes"].items()) r.by_class[cls] = {t[0], t[1]};
  if (j.contains("failures"))
    for (const auto& [key, f] : j["failures"].items())
      r.failures[key] = {f.at("count"), f.at("flags"), f.at("examples").get<std::vector<std::string>>()};
  r.cycles = j.at("cycles").get<std::vector<uint32_t>>();
  r.timed = j.at("timed").get<std::vector<std::pair<uint32_t, uint32_t>>>();
  return r;
}

std::vector<FormResult> RunFile(SingleStepRunner& runner, const SuiteFacts& facts, const std::string& form,
                                const std::string& path, const SuiteRunOptions& options) {
  MooFile file = ReadMooFile(path);
  std::vector<FormResult> results;
  for (Engine engine : options.engines) {
    FormResult r;
    r.form = form;
    r.engine = engine;
    for (const MooTest& test : file.tests) RunAndRecord(runner, facts, test, engine, options.max_examples, r);
    results.push_back(std::move(r));
  }
  return results;
}

}  // namespace

namespace {
uint32_t Median(std::vector<uint32_t> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace

uint32_t FormResult::MedianCycles() const { return Median(cycles); }
uint32_t FormResult::MedianTimedCaptured() const {
  std::vector<uint32_t> v;
  for (const auto& [captured, modelled] : timed) v.push_back(captured);
  return Median(std::move(v));
}

uint32_t FormResult::MedianModelled() const {
  std::vector<uint32_t> v;
  for (const auto& [captured, modelled] : timed) v.push_back(modelled);
  return Median(std::move(v));
}

double CycleError(const FormResult& r) {
  const double captured = r.MedianTimedCaptured();
  return captured ? 100.0 * (double(r.MedianModelled()) - captured) / captured : 0.0;
}

bool CyclesWithin(const FormResult& r, double tolerance) { return std::abs(CycleError(r)) <= tolerance; }

bool IsDocumented(const FormResult& r) {
  auto it = r.by_class.find(kNormalClass);
  return it != r.by_class.end() && it->second.total > 0 && !r.timed.empty();
}

SuiteFacts SuiteFacts::Read(const std::string& directory) {
  SuiteFacts f{SuiteMetadata::Read(directory + "/metadata.json"), {}};
  std::ifstream revoked(directory + "/revocation_list.txt");
  for (std::string line; std::getline(revoked, line);) {
    line.erase(std::remove_if(line.begin(), line.end(), ::isspace), line.end());
    if (!line.empty() && line[0] != '#') f.revoked.insert(line);
  }
  return f;
}

std::string SuiteFacts::ClassOf(const MooTest& test, FormFacts* facts) const {
  *facts = metadata.Of(test.bytes);
  if (revoked.count(test.HashText())) return "excepted (revoked)";
  if (facts->status != FormStatus::kNormal) return StatusName(facts->status);
  const size_t at = metadata.OpcodeOffset(test.bytes);
  if (metadata.suite() == Suite::k8086 && at < test.bytes.size()) {
    // A repeat prefix before IMUL or IDIV inverts the sign of the 8086's result.
    const uint8_t op = test.bytes[at];
    const int reg = at + 1 < test.bytes.size() ? (test.bytes[at + 1] >> 3) & 7 : -1;
    const bool repeated = std::any_of(test.bytes.begin(), test.bytes.begin() + long(at),
                                      [](uint8_t b) { return b == 0xF2 || b == 0xF3; });
    if (repeated && (op == 0xF6 || op == 0xF7) && (reg == 5 || reg == 7)) return "excepted (rep imul/idiv)";
  }
  return kNormalClass;
}

void RunAndRecord(SingleStepRunner& runner, const SuiteFacts& facts, const MooTest& test, Engine engine,
                  size_t max_examples, FormResult& result) {
  FormFacts form;
  std::string cls = facts.ClassOf(test, &form);
  const Outcome outcome = runner.Run(test, form, engine);
  // Without a way to stop after one instruction, a jump into its own bytes cannot end.
  if (outcome.end == Outcome::kNoHaltPlace) cls = "excepted (jumps into itself)";
  // The chip's prefetch queue holds the next bytes; one memory cannot give both.
  else if (runner.UsesItsNextBytes(test)) cls = "excepted (uses its prefetched bytes)";
  Tally& t = result.by_class[cls];
  ++t.total;
  result.cycles.push_back(test.cycles);
  if (engine == Engine::kInterpreter && cls == kNormalClass && (outcome.end == Outcome::kHalted || outcome.end == Outcome::kFault))
    result.timed.emplace_back(test.cycles, outcome.cycles);
  if (outcome.passed()) {
    ++t.passed;
    return;
  }
  std::string signature = outcome.Signature();
  if (outcome.end == Outcome::kFault && (outcome.fault == 12 || outcome.fault == 13) &&
      facts.metadata.suite() == Suite::k8086) {
    // Real-mode segment faults where the 8086 wraps: at 1 MiB (a segment within 64 KiB
    // of the top) or within the segment.
    bool top = false;
    for (MooReg r : {kCs, kSs, kDs, kEs}) top |= test.initial.regs[r] > 0xF000 || test.FinalReg(r) > 0xF000;
    signature += top ? " (1 MiB wrap)" : " (offset wrap)";
  }
  // INT n itself counts as exception n in the 80286 captures.
  if (auto chip = runner.ChipException(test); chip && !outcome.host_services)
    signature += " [chip: exception " + std::to_string(*chip) + "]";
  FailureGroup& g = result.failures[cls + ": " + signature];
  ++g.count;
  g.flags |= outcome.FlagsDiffering();
  if (g.examples.size() < max_examples) g.examples.push_back(Example(test, outcome));
}

std::vector<std::pair<std::string, std::string>> SuiteFiles(const std::string& directory) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    for (const char* suffix : {".MOO.gz", ".MOO", ".moo.gz", ".moo"}) {
      if (name.size() > std::strlen(suffix) && name.ends_with(suffix)) {
        files.emplace_back(name.substr(0, name.size() - std::strlen(suffix)), entry.path().string());
        break;
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<FormResult> RunSuite(const SuiteRunOptions& options, Suite* suite) {
  const SuiteFacts facts = SuiteFacts::Read(options.directory);
  *suite = facts.metadata.suite();
  std::vector<std::pair<std::string, std::string>> files;
  for (auto& f : SuiteFiles(options.directory))
    if (options.forms.empty() || options.forms.count(f.first)) files.push_back(f);

  // Workers take the next file from a counter they share; each writes its results,
  // one JSON line per form and engine, to a file of its own.
  void* shared = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) throw std::runtime_error("no shared memory for the workers");
  auto* next = new (shared) std::atomic<uint32_t>(0);
  const unsigned jobs = std::max(1u, std::min<unsigned>(options.jobs, unsigned(files.size())));
  std::vector<FILE*> outputs;
  std::vector<pid_t> workers;
  std::fflush(nullptr);
  for (unsigned w = 0; w < jobs; ++w) {
    FILE* out = std::tmpfile();
    if (!out) throw std::runtime_error("no temporary file for a worker");
    setvbuf(out, nullptr, _IOLBF, 0);  // a worker that crashes loses only the form it ran
    outputs.push_back(out);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start a worker");
    if (pid == 0) {
      int status = 0;
      try {
        SingleStepRunner runner(*suite);
        for (uint32_t i; (i = next->fetch_add(1)) < files.size();)
          for (const FormResult& r : RunFile(runner, facts, files[i].first, files[i].second, options))
            std::fprintf(out, "%s\n", ToJson(r).dump().c_str());
      } catch (const std::exception& e) {
        std::fprintf(stderr, "worker: %s\n", e.what());
        status = 1;
      }
      std::fflush(out);
      _exit(status);
    }
    workers.push_back(pid);
  }
  for (pid_t pid : workers) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) std::fprintf(stderr, "a worker ended on signal %d: the form it ran is missing\n", WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0) std::fprintf(stderr, "a worker failed: the forms it had left are missing\n");
  }
  munmap(shared, 4096);
  std::vector<FormResult> results;
  for (FILE* out : outputs) {
    std::rewind(out);
    char* line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, out) > 0) results.push_back(FromJson(nlohmann::json::parse(line)));
    std::free(line);
    std::fclose(out);
  }
  std::sort(results.begin(), results.end(), [](const FormResult& a, const FormResult& b) {
    return a.form != b.form ? a.form < b.form : a.engine < b.engine;
  });
  return results;
}

}  // namespace vt::conformance
