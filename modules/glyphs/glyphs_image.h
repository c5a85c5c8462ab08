#pragma once
#include "framework/module_contract.h"

namespace vt::glyphs {

// GLYPHS's image and catalogue for the loader and the shell.
extern const ModuleImage kGlyphsImage;

}  // namespace vt::glyphs
