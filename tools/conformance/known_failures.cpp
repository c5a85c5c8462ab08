#include "tools/conformance/known_failures.h"

#include <algorithm>
#include <sstream>

#include "tools/conformance/subset.h"

namespace vt::conformance {
namespace {

constexpr size_t kCommentWidth = 100;

// "fault 13; regs flags": the kinds of failure of a form, its class left out where it
// is the documented one.
std::string Kinds(const FormResult& r) {
  std::vector<std::string> kinds;
  for (const auto& [key, g] : r.failures) {
    if (key.starts_with("excepted")) continue;
    const std::string normal = std::string(kNormalClass) + ": ";
    const std::string kind = key.starts_with(normal) ? key.substr(normal.size()) : key;
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  std::string s;
  for (const std::string& kind : kinds) {
    if (!s.empty()) s += "; ";
    s += kind;
  }
  return s.size() > kCommentWidth ? s.substr(0, kCommentWidth - 3) + "..." : s;
}

}  // namespace

KnownFailures KnownFailures::Parse(std::istream& in) {
  KnownFailures k;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    Entry e;
    if (words >> e.suite >> e.form) {
      words >> e.engine;
      k.entries_.push_back(e);
    }
  }
  return k;
}

std::set<std::string> KnownFailures::Of(Suite suite, cpu::Engine engine) const {
  std::set<std::string> forms;
  for (const Entry& e : entries_)
    if (e.suite == SuiteName(suite) && (e.engine.empty() || e.engine == cpu::EngineName(engine))) forms.insert(e.form);
  return forms;
}

std::string KnownFailures::Write(const Results& results) {
  std::ostringstream out;
  out << "# Forms of the conformance subset that fail today, a line each: SUITE FORM [ENGINE]\n"
      << "# (no engine: both), then what fails. The test fails when a form off this list fails,\n"
      << "# or a form on it passes. Remade by cpu_conformance --known-failures DATA_DIR.\n";
  for (const auto& [suite, engines] : results) {
    std::map<std::string, std::vector<const FormResult*>> failing;  // by form, an entry per engine
    for (const auto& [engine, forms] : engines)
      for (const auto& [form, r] : forms)
        if (FailedOutsideExceptions(r)) failing[form].push_back(&r);
    for (const auto& [form, rs] : failing) {
      std::string line = std::string(SuiteName(suite)) + " " + form;
      if (rs.size() < engines.size()) line += std::string(" ") + cpu::EngineName(rs[0]->engine);
      if (line.size() < 17) line.resize(17, ' ');
      out << line << " # " << Kinds(*rs[0]) << "\n";
    }
  }
  return out.str();
}

}  // namespace vt::conformance
