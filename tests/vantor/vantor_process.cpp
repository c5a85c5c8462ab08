#include "vantor_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/json_schema.h"

extern char** environ;

namespace vt::testing_vantor {
namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// The value after `option` in `args`; "" when it is not there.
std::string OptionValue(const std::vector<std::string>& args, const std::string& option) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == option) return args[i + 1];
  return "";
}

std::vector<fs::path> JsonFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  return files;
}

bool RegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

const testing::JsonSchema& ResultSchema() {
  static const testing::JsonSchema schema(nlohmann::json::parse(Slurp(VT_RESULT_SCHEMA)));
  return schema;
}

}  // namespace

void VantorProcess::CheckWrittenFiles() const {
  if (!run_) return;
  std::vector<fs::path> written;
  for (const auto& f : JsonFiles(results_dir_))
    if (std::find(files_before_.begin(), files_before_.end(), f) == files_before_.end()) written.push_back(f);
  if (!json_.empty() && RegularFile(json_) && Slurp(json_) != json_before_) written.push_back(json_);
  for (const auto& f : written) {
    if (!RegularFile(f)) continue;
    const auto doc = nlohmann::json::parse(Slurp(f), nullptr, false);
    if (doc.is_discarded()) {
      ADD_FAILURE() << f << " is no JSON";
      continue;
    }
    if (const std::string why = ResultSchema().Check(doc); !why.empty())
      ADD_FAILURE() << f << " does not match docs/result-file.schema.json: " << why;
  }
}

VantorProcess::VantorProcess(const std::vector<std::string>& args, const fs::path& directory,
                             const std::string& tmp, const ProcessSetup& setup) {
  static int serial = 0;
  const std::string tag = std::to_string(getpid()) + "-" + std::to_string(++serial);
  out_ = setup.out_file.empty() ? fs::temp_directory_path() / ("vantor-test-out-" + tag) : fs::path(setup.out_file);
  err_ = fs::temp_directory_path() / ("vantor-test-err-" + tag);
  run_ = !args.empty() && args[0] == "run";
  const std::string results = OptionValue(args, "--results"), json = OptionValue(args, "--json");
  results_dir_ = results.empty() ? directory / "vantor" / "results" : directory / results;
  files_before_ = JsonFiles(results_dir_);
  if (!json.empty() && json != "-") json_ = directory / json;
  if (!json_.empty() && RegularFile(json_)) json_before_ = Slurp(json_);
  std::vector<std::string> argv{std::string(VT_BIN_DIR) + "/vantor"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("TMPDIR=", 0) != 0 && std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0 &&
        !(setup.homeless && std::string(*e).rfind("HOME=", 0) == 0))
      env.push_back(*e);
  if (!tmp.empty()) env.push_back("TMPDIR=" + tmp);
  // The result files of the run go with the test's directory, not into the user's.
  if (!setup.homeless) env.push_back("XDG_DATA_HOME=" + fs::absolute(directory).string());
  std::vector<char*> argv_ptrs, env_ptrs;
  for (auto& a : argv) argv_ptrs.push_back(a.data());
  argv_ptrs.push_back(nullptr);
  for (auto& e : env) env_ptrs.push_back(e.data());
  env_ptrs.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (setup.closed_in_out) {
    posix_spawn_file_actions_addclose(&actions, 0);
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (setup.out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, setup.out_fd, 1);
    else posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  keep_out_ = !setup.out_file.empty();
  const int error = posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, argv_ptrs.data(), env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start vantor");
}

VantorProcess::~VantorProcess() {
  if (!ended_) {
    kill(pid_, SIGKILL);
    Wait();
  }
  std::error_code ec;
  if (!keep_out_) fs::remove(out_, ec);
  fs::remove(err_, ec);
}

int VantorProcess::Wait() {
  if (ended_) return status_;
  int w = 0;
  while (waitpid(pid_, &w, 0) < 0 && errno == EINTR) {
  }
  ended_ = true;
  status_ = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
  CheckWrittenFiles();
  return status_;
}

std::string VantorProcess::Out() const { return Slurp(out_); }
std::string VantorProcess::Err() const { return Slurp(err_); }

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

namespace {

// State and parent from /proc/<pid>/stat; false when the process is gone.
bool ReadStat(pid_t pid, char* state, pid_t* parent) {
  const std::string stat = Slurp(fs::path("/proc") / std::to_string(pid) / "stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(stat.substr(close + 1));
  long ppid = 0;
  rest >> *state >> ppid;
  *parent = pid_t(ppid);
  return bool(rest);
}

}  // namespace

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    char state = 0;
    pid_t ppid = 0;
    if (ReadStat(pid_t(std::stol(name)), &state, &ppid) && ppid == parent) children.push_back(pid_t(std::stol(name)));
  }
  return children;
}

bool Runs(pid_t pid) {
  char state = 0;
  pid_t ppid = 0;
  return ReadStat(pid, &state, &ppid) && state != 'Z' && state != 'X';
}

TempDir::TempDir(const std::string& name)
    : path_(fs::temp_directory_path() / ("vt-" + name + "-" + std::to_string(getpid()))) {
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& text) const {
  std::ofstream(path_ / name) << text;
  return (path_ / name).string();
}

}  // namespace vt::testing_vantor
