#pragma once
#include <optional>
#include <string>

namespace vt {

// The events a profile's [[fault]] may name: every service that counts events with
// FaultInjector::Hit lists its kinds in fault_kinds.cpp. A kind with "XX" in it
// stands for two hex digits ("dos.XX": DOS function XXh).
//
// The kind as the service counts it (hex digits in upper case), or nullopt when no
// service knows it.
std::optional<std::string> CanonicalFaultKind(const std::string& kind);
// The known kinds, for error messages: "dos.XX, disk.read, ...".
std::string KnownFaultKinds();

}  // namespace vt
