#pragma once
#include "framework/module_contract.h"

namespace vt {

// A module run by hand: a program whose data segment is the module's laid-out image,
// running the module's main with that segment current.
int RunStandalone(const ModuleImage& image, int (*module_main)());

// Lays out a module image into the data segment `fixups.data_segment` of the machine.
void LayOutImage(const ModuleImage& image, const ImageFixups& fixups);

}  // namespace vt
