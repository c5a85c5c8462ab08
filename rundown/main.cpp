// rundown: how long a portable computer runs on its battery. Started by the user in
// the directory that is to hold its result files RUNDOWN.001-003; its screen is shown
// live in the terminal.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "framework/data_segment.h"
#include "platform/devices/video_system.h"
#include "platform/runtime/process_start.h"
#include "platform/runtime/program.h"
#include "platform/runtime/program_files.h"
#include "platform/runtime/result_note.h"
#include "platform/screen/code_page_437.h"
#include "platform/screen/terminal_keyboard.h"
#include "platform/screen/text_screen_view.h"
#include "rundown/rundown.h"

using namespace vt;
using namespace vt::rundown;

namespace {
constexpr int kStartFailure = 3;  // a bad command line, or no machine to run on
constexpr int kWriteFailure = 4;  // a result file could not be written (a full disk)
}  // namespace

int main(int argc, char** argv) {
  rt::SettleProcessStart();
  RundownOptions options;
  std::string language;
  CLI::App app("rundown: keeps the screen and the disk busy once a minute and writes the time since its start "
               "into RUNDOWN.001-003 in the current directory; Esc and the yes letter end it.");
  app.add_option("--minute-seconds", options.minute_seconds, "length of a minute of the wait, in seconds")
      ->check(CLI::Range(1, 3600));
  app.add_option("--lang", language, "language file (default: VOXSTR.LNG here, else the program's)");
  app.add_option("--power-supply", options.power_supply, "power-supply directory of the battery")
      ->capture_default_str();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help is no error; a bad command line ends like any other failure to start.
    return app.exit(e) == 0 ? 0 : kStartFailure;
  }
  if (!language.empty()) {
    options.language_file = language;
  } else if (std::error_code ec; !std::filesystem::is_regular_file(kLanguageFileName, ec)) {
    // A FIFO or a directory of that name here is no language file.
    options.language_file = ProgramFiles::OfThisProcess().data + "/" + kLanguageFileName;
  }

  // A power-supply attribute that is no regular file would block or never end a read.
  if (const std::string problem = PowerSupplyProblem(options.power_supply); !problem.empty()) {
    std::fprintf(stderr, "rundown: %s\n", problem.c_str());
    return kStartFailure;
  }
  try {
    // Drive C: is the current directory.
    MachineProfile profile;
    profile.name = "rundown";
    profile.drives = {DriveSpec{'C', std::filesystem::current_path().string()}};
    rt::ProgramContext program(sizeof(RundownData), Machine::Create(profile));
    Machine& machine = program.machine();
    TerminalKeyboard keyboard;
    TextScreenView view;
    options.on_measurement = [&](bool measuring) {
      if (!measuring) {
        view.Stop();
        keyboard.Stop();
        return;
      }
      keyboard.Start(machine.keyboard());
      if (TextScreenView::CanShow())
        view.Start([&machine] {
          TextSnapshot s;
          machine.video().SnapshotText(&s);
          return s;
        });
    };
    const bool shown = TextScreenView::CanShow();
    RundownEnd end = RundownEnd::kNotStarted;
    const int code = RundownMain(options, &end);
    // The screen is gone with the view: the error it showed goes to the terminal too.
    if (end == RundownEnd::kWriteError && shown) {
      const char* error = DataSegment<RundownData>::Get().Error;
      std::fprintf(stderr, "%s\n", Cp437ToUtf8(std::string(error, strcspn(error, "$"))).c_str());
    }
    // Why, as the host said it (a result file that is a FIFO, a device, a link to nothing).
    if (const std::string why = rt::TakeHostError(); end == RundownEnd::kWriteError && !why.empty())
      std::fprintf(stderr, "rundown: %s\n", why.c_str());
    if (const std::string problem = BatteryLogProblem(); !problem.empty())
      std::fprintf(stderr, "rundown: no battery log: %s\n", problem.c_str());
    // The program's own status says the user ended it; a write that failed is no such end.
    return end == RundownEnd::kWriteError ? kWriteFailure : code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rundown: %s\n", e.what());
    return kStartFailure;
  }
}
