// ALUSET's image: the initialised data segment the loader lays out, and its catalogue.
#include <cstdio>
#include <cstring>

#include "framework/data_image.h"
#include "framework/toc_catalog.h"
#include "modules/aluset/aluset_data.h"
#include "modules/aluset/aluset_image.h"
#include "modules/aluset/fnproc.h"
#include "modules/aluset/procsr.h"
#include "platform/machine.h"

namespace vt::aluset {
namespace {

using Image = DataImage<AlusetData>;

constexpr uint16_t kUnitMix = 4;     // the first six tests
constexpr uint16_t kUnitOther = 3;   // the last four

AlusetData MakeImage(const ImageFixups& f) {
  // The kernels' far addresses belong to the module's code segment.
  CodeTable& code = Machine::Current().code();
  CodeTable::SegmentScope scope(code, f.code_segment);
  KernelFn* const kernels[kTests] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, fnStrsort, fnSieve, nullptr, nullptr};

  AlusetData g{};
  g.Exported.Header = MakeHeaderBlock(f);
  g.Exported.NrOfTestsInGroup = kTests;
  for (int i = 0; i < kTests; ++i) {
    std::snprintf(g.TestIds[i], sizeof g.TestIds[i], "KORVA ALUSET%03d", i + 1);
    AlusetToc& record = g.Exported.TOC[i];
    record.Frame = TocFrame{Image::Self(f, offsetof(AlusetData, TestIds) + 16 * size_t(i)), uint16_t(5 + i),
                            uint16_t(kLanguageModule)};
    record.Kernel = kernels[i] ? code.FarOf<KernelFn>(kernels[i]) : FarProc{};
    record.SecondNr = i < 6 ? kUnitMix : kUnitOther;
    record.SecondModule = uint16_t(kLanguageModule);
  }
  g.FirstTime = 1;
  SetText(g.FloatName, "FPUMILL.EXE");
  SetText(g.LaunchMarker, "1234");
  SetText(g.LoopCount, "1024");
  SetText(g.NoCoprocessor, "87=N");
  const FarPtr no_coprocessor = Image::Self(f, offsetof(AlusetData, NoCoprocessor));
  g.EmuEnv[0] = no_coprocessor;
  g.EmuEnv[1] = no_coprocessor;
  g.EmuEnv[2] = FarPtr{};
  return g;
}

// Every test runs its kernel or child for the kernel minimum; the reserved ones nothing.
uint32_t MinTicks(int test) { return test == 4 || test == 5 ? 0 : uint32_t(kKernelTicks); }

}  // namespace

const ModuleImage kAlusetImage{ModuleImage::kAbi,  "ALUSET", kLanguageModule, sizeof(AlusetData),
                               ProcessMessage,     Image::LayOut<MakeImage>, TocCatalog<AlusetData, MinTicks>};

}  // namespace vt::aluset
