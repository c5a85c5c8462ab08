// SpawnProgram: the shell's handler of message 9. Runs a child to its end and
// reports the start status with message 10 as a nested request.
#include <string>
#include <vector>

#include "framework/msg_handler.h"
#include "platform/dos/program_exec.h"
#include "platform/machine.h"
#include "platform/runtime/format.h"

namespace vt {
namespace {

constexpr int kMaxProgramName = 19;
constexpr int kMaxVectorEntries = 64;
constexpr uint32_t kMaxEntryLength = 1024;

// Reads a null-terminated vector of far text pointers from machine memory.
std::vector<std::string> ReadVector(MachineMemory& mem, FarPtr vector) {
  std::vector<std::string> out;
  for (int i = 0; i < kMaxVectorEntries; ++i) {
    const FarPtr entry = mem.Read<FarPtr>(vector + 4 * i);
    if (entry.IsNull()) break;
    out.emplace_back(mem.CString(entry, kMaxEntryLength));
  }
  return out;
}

}  // namespace

void SpawnProgram(MSG_HANDLER& h) {
  Machine& machine = Machine::Current();
  char name[kMaxProgramName + 2] = {};
  FarPtr argv{}, env{};
  int16_t status = ProgramExec::kOtherFailure;
  // The name is read one character past its limit to see that it fits.
  const int fields = rt::Scan(h.MsgText(), "%s %p %p", rt::ScanText{name, sizeof name}, &argv, &env);
  if (fields == 3 && std::string(name).size() <= kMaxProgramName) {
    try {
      const std::vector<std::string> args = argv.IsNull() ? std::vector<std::string>{name}
                                                          : ReadVector(machine.memory(), argv);
      std::vector<std::string> env_strings;
      if (!env.IsNull()) env_strings = ReadVector(machine.memory(), env);
      status = ProgramExec::Run(machine, name, args, env.IsNull() ? nullptr : &env_strings).status;
    } catch (const MemoryFault&) {
      status = ProgramExec::kOtherFailure;
    }
  }
  char text[8];
  rt::Format(text, sizeof text, "%d", status);
  h.SendMsg(MSG_SPAWN_STATUS, text);
}

}  // namespace vt
