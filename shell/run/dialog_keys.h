#pragma once
#include <cstdint>
#include <string>

#include "shell/texts/shell_strings.h"

namespace vt {

// The stable name of a dialog field, the same in every language ("drive", "repetitions",
// "disk"), for --set: found from the language string its label was made of. `module`
// is the running module's language module; "" for a label that is none of the known ones.
std::string DialogFieldKey(ShellStrings* strings, int16_t module, const std::string& label);

}  // namespace vt
