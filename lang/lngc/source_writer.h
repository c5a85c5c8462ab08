#pragma once
#include <string>

#include "lang/lngc/language_source.h"

namespace vt::lngc {

// A language in source form, as ParseSource reads it back.
std::string WriteSource(const LanguageSource& src);

}  // namespace vt::lngc
