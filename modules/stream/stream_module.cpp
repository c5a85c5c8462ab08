// The module's export: its image, the table as the shell lists it, and its main.
#include <cstring>

#include "framework/data_image.h"
#include "modules/stream/disk7.h"
#include "modules/stream/disk7x.h"
#include "modules/stream/disk7x_data.h"

namespace vt::stream {
namespace {

uint16_t Catalog(const uint8_t* data, CatalogEntry* out, uint16_t max) {
  const auto& g = *reinterpret_cast<const StreamData*>(data);
  uint16_t n = 0;
  for (int r = 0; r < kRecords && n < max; ++r, ++n) {
    const TOCRecord& rec = g.Exported.TOCRec[r];
    std::memcpy(out[n].id, g.TestIds[r], sizeof out[n].id);
    out[n].name_string = rec.NameStr;
    // Tests and passes report no figure of their own: only the timings carry a unit.
    out[n].unit_string = rec.Kind == TOCRecord::kResultItem ? rec.UnitsStr : 0;
    out[n].is_test = rec.Kind == TOCRecord::kTest;
    out[n].divisor = rec.Decimals == 2 ? 100 : 1;  // hundredths of KB/s
    // Each pass times four kinds of access for the minimum, once per repetition.
    out[n].min_ticks = out[n].is_test ? uint32_t(kPasses) * 4 * uint32_t(kMinimumTicks) * uint32_t(kDefaultReps) : 0;
  }
  return n;
}

const ModuleImage kImage{ModuleImage::kAbi, "STREAM", kLanguageModule, sizeof(StreamData), ProcessMessage,
                         DataImage<StreamData>::LayOut<MakeImage>, Catalog};

}  // namespace

}  // namespace vt::stream

VT_EXPORT_MODULE_IMAGE(vt::stream::kImage)

// Run by hand the module does nothing.
int ModuleMain() { return 0; }
