// The plane routines: the controller programmed once per plane, the plane moved with
// one repeated string move.
#include "modules/pixels/grfsave.h"
#include "modules/pixels/vga_ports.h"
#include "platform/memory/string_ops.h"

namespace vt::pixels {
namespace {

void WritePlane(int16_t plane, uint16_t offset, uint16_t count, FarPtr source, unsigned width) {
  OutIndexed(kGraphics, kMode, 0x00);
  OutIndexed(kGraphics, kEnableSetReset, 0x00);
  OutIndexed(kGraphics, kDataRotate, 0x00);
  OutIndexed(kGraphics, kBitMask, 0xFF);
  OutIndexed(kSequencer, kMapMask, uint8_t(1u << (plane & 3)));
  uint16_t si = source.off, di = offset;
  RepMovs(Machine::Current().bus(), source.seg, si, kVideoSegment, di, count / width, width);
  OutIndexed(kGraphics, kEnableSetReset, 0x00);
  OutIndexed(kSequencer, kMapMask, 0x0F);
}

void ReadPlane(int16_t plane, uint16_t offset, uint16_t count, FarPtr destination, unsigned width) {
  OutIndexed(kGraphics, kMode, 0x00);
  OutIndexed(kGraphics, kReadMapSelect, uint8_t(plane & 3));
  uint16_t si = offset, di = destination.off;
  RepMovs(Machine::Current().bus(), kVideoSegment, si, destination.seg, di, count / width, width);
  OutIndexed(kGraphics, kMode, 0x10);
  OutIndexed(kGraphics, kReadMapSelect, 0x00);
}

}  // namespace

void Read_VGA_Plane(int16_t plane, uint16_t offset, uint16_t count, FarPtr destination) {
  ReadPlane(plane, offset, count, destination, 2);
}
void Write_VGA_Plane(int16_t plane, uint16_t offset, uint16_t count, FarPtr source) {
  WritePlane(plane, offset, count, source, 2);
}
void Read_VGA_Plane32(int16_t plane, uint16_t offset, uint16_t count, FarPtr destination) {
  ReadPlane(plane, offset, count, destination, 4);
}
void Write_VGA_Plane32(int16_t plane, uint16_t offset, uint16_t count, FarPtr source) {
  WritePlane(plane, offset, count, source, 4);
}

}  // namespace vt::pixels
