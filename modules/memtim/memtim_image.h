#pragma once
#include "framework/module_contract.h"
#include "modules/memtim/memtim_data.h"

namespace vt::memtim {

// The initialised data segment of either build (fast_return: the fast-return build).
MemtimData MakeImage(const ImageFixups& f, bool fast_return);
// The test list of a laid-out image: the 23 working tests and the 12 address items.
uint16_t Catalog(const uint8_t* data, CatalogEntry* out, uint16_t max);

}  // namespace vt::memtim
