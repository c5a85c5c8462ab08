// rundown: how long a portable computer runs on its battery. Started by the user in
// the directory that is to hold its result files RUNDOWN.001-003.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "platform/runtime/program.h"
#include "platform/screen/terminal_keyboard.h"
#include "rundown/rundown.h"

using namespace vt;
using namespace vt::rundown;

int main(int argc, char** argv) {
  RundownOptions options;
  std::string language;
  CLI::App app("rundown: keeps the screen and the disk busy once a minute and writes the time since its start "
               "into RUNDOWN.001-003 in the current directory; Esc and the yes letter end it.");
  app.add_option("--minute-seconds", options.minute_seconds, "length of a minute of the wait, in seconds")
      ->check(CLI::Range(1, 3600));
  app.add_option("--lang", language, "language file (default: VOXSTR.LNG here, else the program's)");
  app.add_option("--power-supply", options.power_supply, "power-supply directory of the battery")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  if (!language.empty()) {
    options.language_file = language;
  } else if (!std::filesystem::exists(kLanguageFileName)) {
    options.language_file = Machine::ProgramDirectory() + "/" + kLanguageFileName;
  }

  try {
    // Drive C: is the current directory.
    MachineProfile profile;
    profile.name = "rundown";
    profile.drives = {DriveSpec{'C', std::filesystem::current_path().string()}};
    rt::ProgramContext program(sizeof(RundownData), Machine::Create(profile));
    TerminalKeyboard keyboard;
    keyboard.Start(program.machine().keyboard());
    RundownEnd end = RundownEnd::kNotStarted;
    const int code = RundownMain(options, &end);
    keyboard.Stop();
    return code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rundown: %s\n", e.what());
    return 3;
  }
}
