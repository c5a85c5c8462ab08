#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "rundown/battery_log.h"
#include "rundown/rundown_data.h"

namespace vt::rundown {

constexpr uint16_t kLanguageModule = 12;
constexpr int kExitCode = 15;

struct RundownOptions {
  // Length of the wait's "minute" in seconds of the machine clock.
  uint32_t minute_seconds = 60;
  std::string language_file = "VOXSTR.LNG";
  std::string power_supply = kPowerSupplyDirectory;
  // Called with true just before the measurement starts and with false once it has
  // ended (where the program's own printing on the host is over: the terminal view).
  std::function<void(bool measuring)> on_measurement;
};

// How the measurement ended.
enum class RundownEnd { kNotStarted, kConfirmed, kWriteError };

// rundown's main on the current machine and data segment (a RundownData): loads the
// language, prepares the texts, runs `Start` and returns the exit code: 15, or 1 and 2
// when the language data cannot be loaded. *end says how it ended.
int RundownMain(const RundownOptions& options, RundownEnd* end = nullptr);

// The measurement: the timer hooked, a cycle a minute (five screen fills, the result
// file, the battery line, the box, the saved keyboard handler, the wait with the
// keyboard check) until the user confirms Esc or a result file cannot be written.
RundownEnd Start(const RundownOptions& options);

// Why a battery line could not be appended to RUNDOWN.CSV, the first time it happened
// in this process; "" when every line went in. The measurement goes on without it.
std::string BatteryLogProblem();

}  // namespace vt::rundown
