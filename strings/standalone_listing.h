#pragma once
#include <cstdint>
#include <span>

#include "strings/lng_format.h"

namespace vt {

// What a test module's main does when run from the DOS prompt: loads module 0 from the
// language file (no checksum check) and the module's language module `module`, prints
// the title (0:1, the module's string 2 with "%s\n", 0:2), each name of `names` with
// "      %s\n", then "\n\n" and 0:3. Returns the exit code: 15 after the list, 1 with
// "Error initializing international support.\n" when module 0 cannot be loaded, 2 when
// the module's strings cannot. Needs the machine (the module's main runs in one).
int ListModuleTests(int16_t module, std::span<const uint32_t> names,
                    const char* file_name = kLanguageFileName);

}  // namespace vt
