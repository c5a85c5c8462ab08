// RunStdProcTests: the in-module kernels; the whole timing run happens inside one
// request.
#include "modules/aluset/aluset_data.h"
#include "modules/aluset/procsr.h"

namespace vt::aluset {

void RunStdProcTests(MSG_HANDLER& h) {
  AlusetData& g = Globals();
  switch (g.Step) {
    case 0:
      ShowTestStatus(h);
      break;
    case 1: {
      CodeTable& code = Machine::Current().code();
      const FarProc kernel = g.Exported.TOC[g.CurrentTestNr].Kernel;
      KernelFn* fn = code.Resolve<KernelFn>(kernel);
      // The scope object lives to the end of this case, so it covers the kernel call below.
      CodeTable::SegmentScope scope(code, kernel.seg);
      // Cleared first because a kernel that does not resolve would otherwise leave the previous
      // run's ticks.
      g.ResultTicks = 0;
      g.Result = fn ? fn(kKernelTicks) : 0;
      h.LoadMsg(MSG_STATUS, "");
      break;
    }
    case 2:
      ReplyResult(h);
      break;
    default:
      return ReplyDone(h);
  }
  // Skipped after ReplyDone, whose reset to step 0 must stand for the next test.
  ++g.Step;
}

}  // namespace vt::aluset
