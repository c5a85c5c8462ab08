// RunFpumill: a floating-point mix test. FPUMILL.EXE writes its score straight into
// Result, at the data segment and offset its command line gives.
#include "modules/aluset/child_params.h"
#include "modules/aluset/procsr.h"
#include "platform/machine.h"
#include "platform/runtime/float_support.h"
#include "platform/runtime/format.h"

namespace vt::aluset {
namespace {

// Language strings for start failures 1, 2 and 3, and of a figure taken on the emulation.
constexpr uint16_t kSpawnErrorStrings[3] = {18, 19, 16};
constexpr uint16_t kOnEmulation = 23;

}  // namespace

void RunFpumill(MSG_HANDLER& h, FarPtr environment) {
  AlusetData& g = Globals();
  switch (g.Step) {
    case 0:
      ShowTestStatus(h);
      break;
    case 1:
      // A child that never runs leaves 0, not the previous test's value.
      g.Result = 0;
      BuildFloatArguments(g);
      rt::Format(g.szTemp, sizeof g.szTemp, "%s %p %p", g.FloatName, Far(g.FloatArgv), environment);
      h.LoadMsg(MSG_SPAWN, g.szTemp);
      break;
    case 2:
      NoteChildRun();
      if (g.SpawnError >= 1 && g.SpawnError <= 3) {
        const char* format = GetStringText(StringId(kLanguageModule, kSpawnErrorStrings[g.SpawnError - 1]));
        rt::FormatOrPlain(g.MsgTemp, sizeof g.MsgTemp, format, g.FloatName);
        ReplyErrorAt(h, g.szTemp, g.MsgTemp);
      } else {
        h.LoadMsg(MSG_NULL, "");
      }
      break;
    case 3:
      h.LoadMsg(MSG_STATUS, "");
      break;
    case 4:
      // Test 9 means the coprocessor; the child inherits this environment and chooses
      // its unit by the same rule: without a coprocessor its figure is the emulation's.
      if (environment.IsNull() && rt::ChooseFloatUnitFromEnvironment(Machine::Current()) == rt::FloatUnit::kEmulator)
        NoteEmulation(kOnEmulation);
      ReplyResult(h);
      break;
    default:
      return ReplyDone(h);
  }
  ++g.Step;
}

}  // namespace vt::aluset
