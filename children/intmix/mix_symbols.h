#pragma once
#include <cstdint>

// Symbol ids of a mix image, the same numbers as mix/mix_symbols.inc.
namespace vt::intmix::sym {

constexpr uint16_t kStackWordOdd = 0x0001;
constexpr uint16_t kCallMixDirect = 0x0002;
constexpr uint16_t kCallMixPadded = 0x0003;
constexpr uint16_t kFarStub = 0x0004;
constexpr uint16_t kMixDriver = 0x0005;
constexpr uint16_t kMixDriverEnd = 0x0006;
constexpr uint16_t kMixWord = 0x0010;
constexpr uint16_t kMixByte = 0x0011;
constexpr uint16_t kSaveArea = 0x0012;
constexpr uint16_t kMoveArea = 0x0013;
constexpr uint16_t kByteSlots = 0x0014;
constexpr uint16_t kWordSlots = 0x0015;
constexpr uint16_t kDriverSave = 0x0016;

// Routine 0 is SmallMix, 1 to 15 BigMix1 to BigMix15; blocks count from 1.
constexpr uint16_t Routine(int routine) { return uint16_t(0x0100 + routine); }
constexpr uint16_t RoutineEnd(int routine) { return uint16_t(0x0200 + routine); }
constexpr uint16_t MixStep(int routine) { return uint16_t(0x0300 + routine); }
constexpr uint16_t Block(int routine, int block) { return uint16_t(0x0400 + routine * 8 + block); }
constexpr uint16_t BlockEnd(int routine, int block) { return uint16_t(0x0500 + routine * 8 + block); }

}  // namespace vt::intmix::sym
