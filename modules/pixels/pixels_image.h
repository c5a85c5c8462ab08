#pragma once
#include "framework/module_contract.h"

namespace vt::pixels {

// PIXELS's image: its initialised data segment and catalogue for the loader.
extern const ModuleImage kPixelsImage;

}  // namespace vt::pixels
