#include "framework/standalone.h"

#include <cstdio>
#include <exception>

#include "platform/runtime/program.h"
#include "platform/runtime/process_start.h"

namespace vt {

void LayOutImage(const ModuleImage& image, const ImageFixups& fixups) {
  uint8_t* dst = Machine::Current().memory().Span(FarPtr{0, fixups.data_segment}, image.data_size);
  image.lay_out(dst, fixups);
}

int RunStandalone(const ModuleImage& image, int (*module_main)()) {
  rt::SettleProcessStart();
  try {
    rt::ProgramContext program(image.data_size);
    const FarProc entry = program.machine().code().FarOf<MsgSendFn>(image.entry);
    LayOutImage(image, ImageFixups{program.data_segment(), program.code_segment(), entry});
    return module_main();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", image.group, e.what());
    return 3;
  }
}

}  // namespace vt
