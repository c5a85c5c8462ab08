// RunProMix: an integer mix test. The child writes its result into the first 8 bytes of
// a 40-byte block the shell lends (64 bits, least significant byte first); the block is
// read only after the spawn has returned.
#include "framework/processor_class.h"
#include "modules/aluset/child_params.h"
#include "modules/aluset/procsr.h"
#include "platform/runtime/format.h"

namespace vt::aluset {
namespace {

// Start failures 1 (memory), 2 (not found), 3 (other).
constexpr const char* kSpawnErrorTexts[3] = {
    "Insuficient memory to load %s\n\nHit Cancel to abort test",
    "Unable to load %s\n\nBe sure it is in the current directory\n\nHit Cancel to abort test",
    "Unknown error attempting to load %s\n\nHit Cancel to abort test",
};
constexpr uint32_t kBlockUnits = 10;  // 40 bytes
constexpr uint16_t kNeeds286 = 21;
constexpr uint16_t kNeeds186 = 22;

}  // namespace

void RunProMix(MSG_HANDLER& h, const char* program, bool protected_mode) {
  AlusetData& g = Globals();
  MachineMemory& memory = Machine::Current().memory();
  switch (g.Step) {
    case 0:
      ShowTestStatus(h);
      break;
    case 1:
      if (protected_mode && !HasProtectedMode()) {
        ReplyNotApplicable(h, kNeeds286);
        g.Step = 7;  // done next, no result
        return;
      }
      if (!Has80186Instructions()) {
        ReplyNotApplicable(h, kNeeds186);
        g.Step = 7;
        return;
      }
      g.ptrbuffer = FarPtr{};
      rt::Format(g.szTemp, sizeof g.szTemp, "%lu", kBlockUnits);
      h.LoadMsg(MSG_GET_MEMORY, g.szTemp);
      break;
    case 2:
      if (g.ptrbuffer.IsNull()) {
        // No block was lent and the user went on: nothing to hand the child; report 0.
        g.Result = 0;
        NoteChildRun();
        g.SpawnError = 0;
        g.Step = 5;
        return h.LoadMsg(MSG_NULL, "");
      }
      BuildMixArguments(g, program, g.ptrbuffer);
      memory.Write<uint64_t>(memory.Linear(g.ptrbuffer), 0);
      rt::Format(g.szTemp, sizeof g.szTemp, "%s %p %p", g.ChildName, Far(g.ChildArgv), FarPtr{});
      h.LoadMsg(MSG_SPAWN, g.szTemp);
      break;
    case 3:
      g.Result = memory.Read<uint64_t>(memory.Linear(g.ptrbuffer));
      NoteChildRun();
      rt::Format(g.szTemp, sizeof g.szTemp, "%p", g.ptrbuffer);
      g.ptrbuffer = FarPtr{};
      h.LoadMsg(MSG_FREE_MEMORY, g.szTemp);
      break;
    case 4:
      if (g.SpawnError >= 1 && g.SpawnError <= 3) {
        rt::Format(g.MsgTemp, sizeof g.MsgTemp, kSpawnErrorTexts[g.SpawnError - 1], g.ChildName);
        ReplyErrorAt(h, g.szTemp, g.MsgTemp);
      } else {
        h.LoadMsg(MSG_NULL, "");
      }
      break;
    case 5:
      h.LoadMsg(MSG_STATUS, "");
      break;
    case 6:
      ReplyResult(h);
      break;
    default:
      return ReplyDone(h);
  }
  ++g.Step;
}

}  // namespace vt::aluset
