#pragma once
#include <cstdint>

#include "modules/stream/diskbuff.h"
#include "modules/stream/module_statics.h"

namespace vt::stream {

// The module's globals: one record at offset 0 of its data segment.
struct StreamData {
  StreamStatics statics;
  DiskBuffer DBuff;

  // Writes the initial contents of the image; `segment` is the data segment.
  void LayOut(uint16_t segment);
};

}  // namespace vt::stream
