/*
 * Copies one horizontal quarter of a planar screen, a strip, to memory and back, plane by plane.
 * InitScreenSave sets the plane size and count that the rest depend on, then InitPlanePtrs lays
 * out the buffers. A save leaves its plane count in shared data, where the next restore checks it.
 */
#include "modules/pixels/grfsave.h"

#include "modules/pixels/pixels_data.h"

namespace vt::pixels {
namespace {

using PlaneCopy = void(int16_t plane, uint16_t offset, uint16_t count, FarPtr memory);

int16_t Save(const FarPtr* set, int16_t strip, PlaneCopy* read) {
  PixelsData& g = Globals();
  g.PlanesSaved = 0;
  const uint16_t offset = uint16_t(strip * g.VideoPlaneSize);
  for (g.PlaneCounter = 0; g.PlaneCounter < g.NumberGPlanes; ++g.PlaneCounter) {
    if (set[g.PlaneCounter].IsNull()) continue;
    read(g.PlaneCounter, offset, uint16_t(g.VideoPlaneSize), set[g.PlaneCounter]);
    ++g.PlanesSaved;
  }
  // All or nothing: one null plane pointer makes the whole save count as 0, and Restore then
  // writes nothing.
  if (g.PlanesSaved != g.NumberGPlanes) g.PlanesSaved = 0;
  return g.PlanesSaved;
}

void Restore(const FarPtr* set, int16_t strip, PlaneCopy* write) {
  PixelsData& g = Globals();
  if (g.PlanesSaved == 0) return;
  const uint16_t offset = uint16_t(strip * g.VideoPlaneSize);
  for (g.PlaneCounter = 0; g.PlaneCounter < g.NumberGPlanes; ++g.PlaneCounter)
    if (!set[g.PlaneCounter].IsNull()) write(g.PlaneCounter, offset, uint16_t(g.VideoPlaneSize), set[g.PlaneCounter]);
}

}  // namespace

void InitScreenSave(int16_t width, int16_t height) {
  PixelsData& g = Globals();
  g.XPixels = width;
  g.YPixels = height;
  // Bytes per plane in one strip: 640 by 480 gives 80 * 120 = 9600, so strip 2 starts at offset
  // 19200.
  g.VideoPlaneSize = int16_t((width / 8) * (height / 4));
  g.NumberGPlanes = 4;
}

void InitPlanePtrs(FarPtr* set, FarPtr buffer) {
  const PixelsData& g = Globals();
  // Planes start at the next paragraph, whatever buffer.off is.
  for (int k = 0; k < 4; ++k) set[k] = FarPtr{uint16_t(k * g.VideoPlaneSize), uint16_t(buffer.seg + 1)};
}

int16_t SaveScreen(const FarPtr* set, int16_t strip) { return Save(set, strip, Read_VGA_Plane); }
void RestoreScreen(const FarPtr* set, int16_t strip) { Restore(set, strip, Write_VGA_Plane); }
int16_t SaveScreen32(const FarPtr* set, int16_t strip) { return Save(set, strip, Read_VGA_Plane32); }
void RestoreScreen32(const FarPtr* set, int16_t strip) { Restore(set, strip, Write_VGA_Plane32); }

}  // namespace vt::pixels
