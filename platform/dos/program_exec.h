#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vt {

class Machine;

// DOS execute-and-wait for host programs. A DOS program name ("FPUMILL.EXE") is
// looked up only in the program directory, case-insensitively, never through a path
// or PATH. The child inherits the machine descriptor and runs on the same machine;
// the memory blocks it leaves allocated are freed when it ends.
class ProgramExec {
 public:
  // Start status, as DOS reports it to the caller of execute-and-wait.
  enum Status : int16_t { kStarted = 0, kNoMemory = 1, kNotFound = 2, kOtherFailure = 3 };

  struct Outcome {
    Status status;
    int exit_code;  // meaningful when started: the child's code, or 128 + signal
  };

  // env_or_inherit: null to pass this process's own environment.
  static Outcome Run(Machine& machine, const std::string& dos_name, const std::vector<std::string>& argv,
                     const std::vector<std::string>* env);

  // Ends (SIGKILL) the child that Run is waiting for, if any; for the owner's
  // emergency exit, from any thread.
  static void EndRunningChild();

  // Host path of a DOS program name in `directory`, or "" when it is not there or the
  // name is not a plain file name.
  static std::string Resolve(const std::string& directory, const std::string& dos_name);
};

}  // namespace vt
