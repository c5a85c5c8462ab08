#pragma once
#include "framework/module_contract.h"

namespace vt::aluset {

// ALUSET's image: its initialised data segment and catalogue for the loader.
extern const ModuleImage kAlusetImage;

}  // namespace vt::aluset
