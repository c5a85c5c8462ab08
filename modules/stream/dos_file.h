#pragma once
#include <cstdint>

#include "platform/memory/far_ptr.h"

namespace vt::stream {

// The DOS handle calls of the file routines, one INT 21h each. Failures return -1 (or
// false) and leave the DOS error code in the module's DosErrno.
namespace dos_file {

int16_t Create(FarPtr name);                  // 3Ch, normal attributes
int16_t Open(FarPtr name);                    // 3Dh, reading and writing
bool Close(int16_t handle);                   // 3Eh
bool Delete(FarPtr name);                     // 41h
uint16_t Read(int16_t handle, FarPtr buffer, uint16_t length);         // 3Fh, bytes read
uint16_t Write(int16_t handle, FarPtr buffer, uint16_t length);        // 40h, bytes written
bool Seek(int16_t handle, uint32_t offset);   // 42h from the file start

}  // namespace dos_file
}  // namespace vt::stream
