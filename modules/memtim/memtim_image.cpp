// MEMTIM's image: the initialised data segment the loader lays out, and its catalogue.
#include "modules/memtim/memtim_image.h"

#include <cstdio>
#include <cstring>

#include "framework/data_image.h"
#include "modules/memtim/memtim.h"
#include "platform/machine.h"

namespace vt::memtim {
namespace {

using Image = DataImage<MemtimData>;

struct RecordSpec {
  uint16_t width;
  uint16_t read;
  bool address;
};

constexpr RecordSpec kRecordSpecs[kRecords] = {
    {2, 1, false}, {2, 1, true}, {2, 1, true}, {2, 0, false}, {2, 0, true}, {2, 0, true},
    {4, 1, false}, {4, 1, true}, {4, 1, true}, {4, 0, false}, {4, 0, true}, {4, 0, true},
    {8, 1, false}, {8, 1, true}, {8, 1, true}, {8, 0, false}, {8, 0, true}, {8, 0, true},
    {2, 1, false}, {2, 0, false}, {4, 1, false}, {4, 0, false}, {8, 1, false}, {8, 0, false},
    {2, 1, false}, {4, 1, false}, {8, 1, false},
    {2, 1, false}, {2, 0, false}, {4, 1, false}, {4, 0, false},
    {2, 1, false}, {2, 0, false}, {4, 1, false}, {4, 0, false},
};

}  // namespace

MemtimData MakeImage(const ImageFixups& f, bool fast_return) {
  CodeTable& code = Machine::Current().code();
  CodeTable::SegmentScope scope(code, f.code_segment);
  MemtimData g{};
  g.Exported.Header = MakeHeaderBlock(f);
  g.Exported.NrOfTestsInGroup = kWorkingTests;
  for (int i = 0; i < kRecords; ++i) {
    std::snprintf(g.TestIds[i], sizeof g.TestIds[i], "KORVA MEMTIM%03d", i + 1);
    TocRecord& r = g.Exported.TOC[i];
    r.TestId = Image::Self(f, offsetof(MemtimData, TestIds) + 16 * size_t(i));
    r.NameStr = StringOf(uint16_t(6 + i));
    r.UnitsStr = StringOf(kRecordSpecs[i].address ? 5 : 4);
    r.Width = kRecordSpecs[i].width;
    r.ReadTest = kRecordSpecs[i].read;
  }
  g.FastReturnBuild = fast_return ? 1 : 0;
  g.FirstTimeFlag = 1;
  g.usableEntries = 1;
  InitialGates(g.Gates, code);
  return g;
}

uint16_t Catalog(const uint8_t* data, CatalogEntry* out, uint16_t max) {
  const auto& g = *reinterpret_cast<const MemtimData*>(data);
  uint16_t n = 0;
  for (int i = 0; i < kRecords && n < max; ++i, ++n) {
    const TocRecord& r = g.Exported.TOC[i];
    std::memcpy(out[n].id, g.TestIds[i], sizeof out[n].id);
    out[n].name_string = r.NameStr;
    out[n].unit_string = r.UnitsStr;
    out[n].is_test = !kRecordSpecs[i].address;
  }
  return n;
}

}  // namespace vt::memtim
