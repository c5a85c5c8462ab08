// vantor: the host shell. Loads the test modules, drives their tests and reports.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "platform/devices/screen_png.h"
#include "shell/console_view.h"
#include "shell/language_strings.h"
#include "shell/module_catalog.h"
#include "shell/run_guard.h"
#include "shell/command_checks.h"
#include "shell/shell.h"

using namespace vt;

namespace {

constexpr uint32_t kQuickFactor = 10;

// Ctrl-C cancels the running test through its cancel sequence.
class InterruptiblePolicy : public ShellPolicy {
 public:
  InterruptiblePolicy(ShellPolicy& inner, const RunGuard& guard) : inner_(inner), guard_(guard) {}
  std::optional<std::vector<std::string>> EditDialog(const DialogRequest& r) override { return inner_.EditDialog(r); }
  bool CancelOnError(const std::string& t) override { return inner_.CancelOnError(t); }
  bool CancelBeforeRequest(int) override { return guard_.CancelRequested(); }
  bool interactive() const override { return inner_.interactive(); }

 private:
  ShellPolicy& inner_;
  const RunGuard& guard_;
};

struct Options {
  std::vector<std::string> selection;
  bool quick = false;
  std::string json;
  std::string machine;
  std::vector<std::string> settings;
  std::string on_error = "ask";
  std::string lang;
  std::string screens;
};

std::unique_ptr<Machine> MakeMachine(const std::string& profile_path, MachineProfile* profile) {
  std::string error;
  if (!profile_path.empty()) {
    auto loaded = LoadMachineProfile(profile_path, &error);
    if (!loaded) throw std::runtime_error(error);
    *profile = *loaded;
  }
  return Machine::Create(*profile);
}

std::string NowIso() {
  std::time_t t = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", std::localtime(&t));
  return text;
}

void WriteJson(const Options& o, const MachineProfile& profile, ResultStore& results,
               const std::map<std::string, std::string>& versions) {
  std::ofstream out(o.json);
  out << results.Json({{"profile", profile.name},
                       {"profile_toml", profile.ToToml()},
                       {"mode", o.quick ? "quick" : "full"},
                       {"date", NowIso()}},
                      versions);
  if (!out) throw std::runtime_error("cannot write " + o.json);
}

int List(const std::vector<std::string>& groups_asked, const std::string& lang) {
  MachineProfile profile;
  rt::ProgramContext program(sizeof(ShellData), Machine::Create(profile));
  LanguageStrings strings;
  OpenLanguageFile(strings, LanguageStrings::Locate(lang));
  OptionPolicy policy({}, OptionPolicy::OnError::kCancel);
  Shell shell(program, policy, &strings, nullptr);
  const std::string dir = Machine::ProgramDirectory();
  std::vector<std::string> groups = groups_asked.empty() ? AvailableGroups(dir) : groups_asked;
  int status = 0;
  for (auto group : groups) {
    for (char& c : group) c = char(std::toupper(uint8_t(c)));
    std::string error;
    if (!LoadBuiltModule(shell, dir, group, &error)) {
      std::cerr << "vantor: " << error << "\n";
      status = 1;
      continue;
    }
    std::cout << group << "\n";
    for (const auto& entry : shell.module()->Catalog()) {
      if (!entry.is_test) continue;
      std::cout << "  " << entry.id << "  " << strings.Text(entry.name_string);
      if (entry.unit_string) std::cout << "  [" << strings.Text(entry.unit_string) << "]";
      std::cout << "\n";
    }
    shell.UnloadModule();
  }
  return status;
}

int Run(const Options& o) {
  RunGuard guard;
  MachineProfile profile;
  rt::ProgramContext program(sizeof(ShellData), MakeMachine(o.machine, &profile));
  if (o.quick) program.machine().set_quick_factor(kQuickFactor);
  if (profile.virtual_clock) program.machine().SetVirtualClockStep(profile.clock_step_us);
  if (!o.screens.empty()) {
    std::filesystem::create_directories(o.screens);
    program.machine().video().SetScreenSink(PngScreenSink(o.screens));
  }

  std::map<std::string, std::string> settings;
  for (const auto& s : o.settings) {
    const size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) throw std::runtime_error("--set takes NAME=VALUE, not \"" + s + "\"");
    settings[s.substr(0, eq)] = s.substr(eq + 1);
  }
  const bool terminal = isatty(0) && isatty(1);
  const bool ask = o.on_error == "ask" && terminal;
  OptionPolicy options(settings, o.on_error == "continue" ? OptionPolicy::OnError::kContinue
                                                          : OptionPolicy::OnError::kCancel);
  TerminalPolicy interactive(settings, ask, o.on_error != "continue");
  InterruptiblePolicy policy(terminal ? static_cast<ShellPolicy&>(interactive) : options, guard);
  ConsoleView view(isatty(1));
  LanguageStrings strings;
  OpenLanguageFile(strings, LanguageStrings::Locate(o.lang));
  Shell shell(program, policy, &strings, &view);

  const std::string dir = Machine::ProgramDirectory();
  std::vector<Selection> picks;
  for (const auto& word : o.selection) {
    Selection s;
    if (!ParseSelection(word, &s)) throw std::runtime_error("not a module or test: \"" + word + "\"");
    picks.push_back(s);
  }
  if (picks.empty())
    for (const auto& g : AvailableGroups(dir)) picks.push_back({g, ""});

  bool all_ok = true;
  std::map<std::string, std::string> versions{{"vantor", VT_VERSION}};
  std::set<std::string> reported;  // --set names already reported as matching nothing
  // The results of the finished tests, which a signal that ends the shell keeps.
  ResultStore finished;
  if (!o.json.empty())
    guard.SetResultKeeper([&] { WriteJson(o, profile, finished, versions); });
  for (size_t i = 0; i < picks.size();) {
    const std::string group = picks[i].group;
    std::string error;
    if (!LoadBuiltModule(shell, dir, group, &error)) {
      std::cerr << "vantor: " << error << "\n";
      all_ok = false;
      while (i < picks.size() && picks[i].group == group) ++i;
      continue;
    }
    view.Line(group);
    versions[group] = VT_VERSION;
    std::vector<std::string> tests;
    const auto catalog = shell.module()->Catalog();
    for (; i < picks.size() && picks[i].group == group; ++i) {
      if (!picks[i].test_id.empty()) {
        bool known = false;
        for (const auto& entry : catalog) known |= entry.is_test && picks[i].test_id == entry.id;
        if (!known) {
          std::cerr << "vantor: " << group << " has no test " << picks[i].test_id << "\n";
          all_ok = false;
          continue;
        }
        tests.push_back(picks[i].test_id);
        continue;
      }
      for (const auto& entry : catalog)
        if (entry.is_test) tests.push_back(entry.id);
    }
    for (const auto& id : tests) {
      view.Line(" " + id);
      guard.StartTest();
      TestOutcome outcome = shell.RunTest(id);
      RefuseUnmatchedSettings(terminal ? interactive.use() : options.use(), o.settings, &reported,
                              &shell.results().outcomes().back());
      all_ok &= shell.results().outcomes().back().Succeeded();
      if (!o.json.empty()) {
        std::lock_guard lock(guard.mutex());
        finished = shell.results();
      }
    }
    shell.EndGroup();
    shell.UnloadModule();
  }

  std::cout << "\n" << shell.results().Table();
  if (!o.json.empty()) {
    std::lock_guard lock(guard.mutex());
    WriteJson(o, profile, shell.results(), versions);
  }
  return all_ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"vantor: runs the test modules of the suite on a virtual PC"};
  app.set_version_flag("--version", VT_VERSION);
  app.require_subcommand(1);
  std::vector<std::string> list_groups;
  auto* list = app.add_subcommand("list", "List the modules and their tests");
  list->add_option("MODULE", list_groups, "Modules to list (default: all present)");
  Options o;
  auto* run = app.add_subcommand("run", "Run tests: a module name runs its group; a test id runs one test");
  run->add_option("SELECTION", o.selection, "Modules (ALUSET) or tests (ALUSET007, \"KORVA ALUSET007\")");
  run->add_flag("--quick", o.quick, "Scale minimum times down (results are marked quick)");
  run->add_option("--json", o.json, "Write the results to this JSON file");
  run->add_option("--machine", o.machine, "Machine profile (TOML); default: the built-in machine");
  run->add_option("--set", o.settings, "Dialog value NAME=VALUE (label or field number)");
  run->add_option("--screens", o.screens, "Write a PNG of every complete test screen into this directory");
  run->add_option("--on-error", o.on_error, "Error boxes: ask (on a terminal), cancel, continue")
      ->check(CLI::IsMember({"ask", "cancel", "continue"}));
  for (auto* sub : {list, run}) sub->add_option("--lang", o.lang, "Language file (default: VOXSTR.LNG)");
  if (const auto status = ParseCommandLine(app, argc, argv)) return *status;
  try {
    if (*list) return List(list_groups, o.lang);
    return Run(o);
  } catch (const std::exception& e) {
    std::cerr << "vantor: " << e.what() << "\n";
    return 2;
  }
}
