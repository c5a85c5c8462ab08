#pragma once
#include <cstdint>
#include <memory>

#include "platform/devices/cmos.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/devices/pic.h"
#include "platform/devices/pit.h"
#include "platform/devices/serial_port.h"
#include "platform/devices/system_control_port.h"
#include "platform/devices/video_system.h"
#include "platform/memory/machine_memory.h"
#include "platform/profile/machine_profile.h"
#include "platform/time/machine_clock.h"
#include "platform/xms/xms_driver.h"

namespace vt {

// The chips the machine owns, as made before the board map wires them: each gets its
// ports and lines when its entry of the map is built.
struct Board {
  // `owner`: this process owns the machine (it opens COM1's pseudo-terminal).
  Board(const MachineProfile& profile, MachineMemory& memory, const MachineClock& clock, uint16_t cmos_extended_kb,
        bool owner)
      : pit(clock),
        cmos(cmos_extended_kb),
        serial_port(profile.com1, profile.com1_file, owner),
        video(profile, memory, clock) {}

  Pic pic;
  Pit pit;
  Keyboard keyboard;
  Cmos cmos;
  KeyboardController keyboard_controller;
  SystemControlPort system_control_port;
  SerialPort serial_port;
  VideoSystem video;
  // Set by the map when the profile has an XMS driver.
  std::unique_ptr<XmsDriver> xms;
};

}  // namespace vt
