#pragma once
#include <cstdint>
#include <cstring>

#include "framework/module_contract.h"

namespace vt {

// The catalogue of a module whose globals hold `Exported` (NrOfTestsInGroup and TOC
// records that begin with a TocFrame and name their unit in SecondNr/SecondModule)
// and the test ids in `TestIds`: one line per test of the laid-out data segment, with
// the minimum ticks MinTicks(test index) gives.
inline uint32_t NoMinimumTime(int) { return 0; }
template <class Data, uint32_t (*MinTicks)(int) = NoMinimumTime>
uint16_t TocCatalog(const uint8_t* data, CatalogEntry* out, uint16_t max) {
  const auto& g = *reinterpret_cast<const Data*>(data);
  const int tests = int(sizeof g.Exported.TOC / sizeof g.Exported.TOC[0]);
  uint16_t n = 0;
  for (int i = 0; i < g.Exported.NrOfTestsInGroup && i < tests && n < max; ++i, ++n) {
    const auto& record = g.Exported.TOC[i];
    out[n] = CatalogEntry{};
    std::memcpy(out[n].id, g.TestIds[i], sizeof out[n].id);
    out[n].name_string = uint32_t(record.Frame.NameModule) << 16 | record.Frame.NameNr;
    out[n].unit_string = uint32_t(record.SecondModule) << 16 | record.SecondNr;
    out[n].is_test = true;
    out[n].min_ticks = MinTicks(i);
  }
  return n;
}

}  // namespace vt
