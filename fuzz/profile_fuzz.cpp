// Machine profiles from anywhere: the parser answers every input with a profile or a
// clear error, and an accepted profile reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/max_len.h"
#include "platform/profile/machine_profile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  vt::fuzz::DefaultMaxLen(argc, argv, vt::kMaxProfileBytes);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto profile = vt::ParseMachineProfile(text, &error);
  if (!profile) {
    if (error.empty()) std::abort();
    return 0;
  }
  auto again = vt::ParseMachineProfile(profile->ToToml(), &error);
  if (!again || again->ToToml() != profile->ToToml()) std::abort();
  return 0;
}
