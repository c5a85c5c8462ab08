// What the module's shared object exports, and its standalone main: built twice, as
// MEMTIM (reset return from protected mode) and, with VT_MEMTIM_FAST_RETURN, as MEMTIF
// (fast return on an 80386 or later).
#include "framework/data_image.h"
#include "modules/memtim/memtim.h"
#include "modules/memtim/memtim_image.h"
#include "strings/standalone_listing.h"

#ifndef VT_MEMTIM_FAST_RETURN
#define VT_MEMTIM_FAST_RETURN 0
#endif

namespace vt::memtim {
namespace {

MemtimData MakeBuildImage(const ImageFixups& f) { return MakeImage(f, VT_MEMTIM_FAST_RETURN != 0); }

const ModuleImage kMemtimImage{ModuleImage::kAbi,
                               VT_MEMTIM_FAST_RETURN ? "MEMTIF" : "MEMTIM",
                               kLanguageModule,
                               sizeof(MemtimData),
                               ProcessMessage,
                               DataImage<MemtimData>::LayOut<MakeBuildImage>,
                               Catalog};

}  // namespace
}  // namespace vt::memtim

VT_EXPORT_MODULE_IMAGE(vt::memtim::kMemtimImage)

int ModuleMain() {
  using namespace vt::memtim;
  const MemtimData& g = Globals();
  uint32_t names[kWorkingTests];
  for (int i = 0; i < kWorkingTests; ++i) names[i] = g.Exported.TOC[i].NameStr;
  return vt::ListModuleTests(kLanguageModule, names);
}
