#pragma once
#include <map>
#include <string>
#include <vector>

namespace vt {

// `vantor run` as the command line gave it.
struct RunOptions {
  std::vector<std::string> selection;
  bool quick = false;
  std::string json;
  std::string machine;
  std::vector<std::string> settings;  // NAME=VALUE, as given (SettingValue checks them)
  std::string on_error = "ask";
  bool ask = false;    // ask every dialog field on a terminal, also those --set gives
  bool batch = false;  // ask nothing, also on a terminal: every field its default
  std::string lang;
  std::string screens;
  std::string results;    // results directory (default: under XDG_DATA_HOME)
  std::string host_name;  // the host's name in the result file (default: its hostname)
  int runs = 1;
};

// Plans the selection, runs each planned test and writes the result files from what
// each test returned; the exit status.
int RunCommand(const RunOptions& options);

}  // namespace vt
