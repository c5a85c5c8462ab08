#include "modules/stream/module_statics.h"

#include <cstddef>
#include <cstring>

namespace vt::stream {

void StreamStatics::LayOut(FarPtr self) {
  rng.INIT(1);
  words.LayOut(self + int32_t(offsetof(StreamStatics, words)));
  std::memcpy(DefaultPhrase, kDefaultPhrase, sizeof(kDefaultPhrase));
}

RNG& ModuleRng() { return ModuleStatics().rng; }

}  // namespace vt::stream
