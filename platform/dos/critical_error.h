#pragma once
#include <cstdint>

namespace vt {

class Machine;

// DOS critical errors: INT 24h with AH the kind of access, AL the drive (0 = A:), DI's
// low byte the error code; the handler answers in AL.
namespace critical_error {

// Error codes in DI.
constexpr uint8_t kDriveNotReady = 0x02;
constexpr uint8_t kWriteFault = 0x0A;
constexpr uint8_t kReadFault = 0x0B;
// Disk areas in AH bits 1-2.
enum class Area : uint8_t { kDos = 0, kFat = 1, kDirectory = 2, kData = 3 };
// The handler's answers.
enum class Action : uint8_t { kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3 };
// DOS error of a call failed through the handler.
constexpr uint16_t kFailedOnInt24 = 83;

// Raises INT 24h for a disk error (ignore, retry and fail allowed) and returns the answer.
Action Raise(Machine& machine, uint8_t drive, uint8_t code, Area area, bool writing);

// Whether the drive's host directory is there; while it is not, raises "drive not
// ready" and retries for as long as the handler says so. False when the call must fail.
bool DriveReady(Machine& machine, char letter);

// The built-in handler, used when no program has hooked INT 24h: fails the call.
void InstallDefaultHandler(Machine& machine);

}  // namespace critical_error
}  // namespace vt
