#pragma once
#include "framework/module_contract.h"

namespace vt::seeker {

// SEEKER's image for the loader: initialised data, catalogue, entry.
extern const ModuleImage kSeekerImage;

}  // namespace vt::seeker
