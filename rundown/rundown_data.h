#pragma once
// rundown's globals (its data segment) and the variables of its timer handler, which
// live in its code segment.
#include <cstddef>
#include <cstdint>

#include "platform/memory/far_ptr.h"
#include "strings/ilsmin.h"

namespace vt::rundown {

// The language's texts, each buffer one byte longer than the characters copied.
constexpr uint16_t kTitleChars = 41, kLineChars = 60, kBoxLeftChars = 22, kBoxRightChars = 15;
// The elapsed time: 11 characters up to 99 hours, more hours take more digits.
constexpr uint16_t kTimeChars = 11, kMaxTimeChars = 16;

#pragma pack(push, 1)
struct RundownData {
  IlsGlobals ils;
  char Title[kTitleChars + 1];
  char Error[kLineChars + 1];
  char Blanks[kLineChars + 1];
  char BoxTop[kLineChars + 1];
  char BoxLeft[kBoxLeftChars + 1];
  // The time, then what the language's text has after its first 11 characters.
  char BoxRight[kBoxRightChars + 1 + (kMaxTimeChars - kTimeChars)];
  char BoxBot[kLineChars + 1];
  char TitleTime[kLineChars + 1];
  char Prompt[kLineChars + 1];
  char yep[2];
  char nope[2];
  char Yes, No;
  char time_sep, dec_sep;
  uint16_t filemsgl;
  char BoxRightTail[kBoxRightChars + 1];  // the language's BoxRight from its 12th character
  uint16_t TimeLength;                    // characters of the time at the start of BoxRight
  char CrLf[3];                           // the end of a result line
  char FileName[12];                      // "RUNDOWN.00n"
  uint8_t FileNumber;
  uint8_t DisplayPage;
  FarProc SavedKeyboard;  // INT 09h as found at start
};
#pragma pack(pop)
VT_ILS_GLOBALS_FIRST(RundownData);

// At offset 0 of the code segment: what the timer handler reaches through CS.
#pragma pack(push, 1)
struct TimerHookCode {
  uint32_t Ticks;     // since the program started; 4-aligned, written whole
  FarProc SavedTimer; // the previous INT 08h handler
};
#pragma pack(pop)
static_assert(sizeof(TimerHookCode) <= 16, "the code segment is one paragraph");

}  // namespace vt::rundown
