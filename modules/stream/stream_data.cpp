#include "modules/stream/stream_data.h"

#include <cstddef>
#include <cstring>

#include "framework/data_segment.h"

namespace vt::stream {

void StreamData::LayOut(uint16_t segment) {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  statics.LayOut(FarPtr{uint16_t(offsetof(StreamData, statics)), segment});
}

StreamStatics& ModuleStatics() { return DataSegment<StreamData>::Get().statics; }

}  // namespace vt::stream
