#include "platform/dos/program_exec.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/devices/serial_port.h"
#include "platform/machine.h"
#include "platform/ownership/machine_ownership.h"

extern char** environ;

namespace vt {
namespace {

std::atomic<pid_t> g_running_child{0};

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(uint8_t(a[i])) != std::toupper(uint8_t(b[i]))) return false;
  return true;
}

}  // namespace

void ProgramExec::EndRunningChild() {
  if (const pid_t pid = g_running_child.load()) kill(pid, SIGKILL);
}

std::string ProgramExec::Resolve(const std::string& directory, const std::string& dos_name) {
  if (dos_name.empty() || dos_name == "." || dos_name == ".." ||
      dos_name.find_first_of("/\\:") != std::string::npos)
    return "";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    const std::string name = entry.path().filename().string();
    if (SameNameIgnoringCase(name, dos_name) && entry.is_regular_file(ec)) return entry.path().string();
  }
  return "";
}

ProgramExec::Outcome ProgramExec::Run(Machine& machine, const std::string& dos_name,
                                      const std::vector<std::string>& argv,
                                      const std::vector<std::string>* env) {
  // The shell starts the program for the test that asked: the start is the test's.
  if (auto code = machine.faults().HitForTheProgram("spawn")) {
    const int16_t status = int16_t(*code);
    return {status >= 1 && status <= 3 ? Status(status) : kOtherFailure, 0};
  }
  const std::string path = Resolve(Machine::ProgramDirectory(), dos_name);
  if (path.empty()) return {kNotFound, 0};
  if (access(path.c_str(), X_OK) != 0) return {kOtherFailure, 0};

  // The child's PSP: its memory blocks are owned by it and freed after it ends.
  const auto psp = machine.mcb().Allocate(16, machine.psp());
  if (psp.error != McbChain::kOk) return {kNoMemory, 0};
  const uint16_t psp_segment = psp.value;
  machine.mcb().SetOwner(psp_segment, psp_segment);

  std::vector<std::string> env_strings;
  if (env) {
    env_strings = *env;
    // The platform's own plumbing reaches every child, whatever its DOS environment.
    if (const char* com1 = std::getenv(SerialPort::kPtyFdVariable))
      env_strings.push_back(std::string(SerialPort::kPtyFdVariable) + "=" + com1);
  } else {
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind(Machine::kMachineFdVariable + std::string("="), 0) == 0 ||
          entry.rfind(Machine::kPspVariable + std::string("="), 0) == 0 ||
          entry.rfind(kParentPidVariable + std::string("="), 0) == 0)
        continue;
      env_strings.push_back(entry);
    }
  }
  env_strings.push_back(std::string(Machine::kMachineFdVariable) + "=" + std::to_string(machine.memory().fd()));
  char psp_text[8];
  std::snprintf(psp_text, sizeof psp_text, "%04X", psp_segment);
  env_strings.push_back(std::string(Machine::kPspVariable) + "=" + psp_text);
  // The child ends when this process does.
  env_strings.push_back(std::string(kParentPidVariable) + "=" + std::to_string(getpid()));

  std::vector<char*> argv_ptrs, env_ptrs;
  for (const auto& a : argv) argv_ptrs.push_back(const_cast<char*>(a.c_str()));
  if (argv_ptrs.empty()) argv_ptrs.push_back(const_cast<char*>(dos_name.c_str()));
  argv_ptrs.push_back(nullptr);
  for (const auto& e : env_strings) env_ptrs.push_back(const_cast<char*>(e.c_str()));
  env_ptrs.push_back(nullptr);

  // The child starts with no signal blocked, whatever this thread blocks.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv_ptrs.data(), env_ptrs.data());
  posix_spawnattr_destroy(&attributes);
  if (error == 0) g_running_child = pid;
  Outcome outcome{kStarted, 0};
  if (error != 0) {
    outcome.status = (error == ENOMEM || error == E2BIG) ? kNoMemory
                     : error == ENOENT                   ? kNotFound
                                                         : kOtherFailure;
  } else {
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    g_running_child = 0;
    outcome.exit_code = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  machine.mcb().FreeOwnedBy(psp_segment);
  return outcome;
}

}  // namespace vt
