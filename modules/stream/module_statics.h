#pragma once
#include <cstdint>

#include "modules/stream/rand64.h"
#include "modules/stream/word_tables.h"
#include "platform/memory/far_ptr.h"

namespace vt::stream {

// The globals of the buffer, text and file routines: the generator, the word tables,
// the default phrase, the records done by each sequential routine, the DOS error of
// the last failed call and the ticks of the last timing.
struct StreamStatics {
  static constexpr char kDefaultPhrase[] = "Qorvex Vantor - Zavuruveru Series - Disk Tests";

  RNG rng;
  WordTables words;
  char DefaultPhrase[sizeof(kDefaultPhrase)];
  uint32_t SeqReadCount;
  uint32_t SeqWriteCount;
  int16_t DosErrno;
  int32_t TimingTicks;  // ticks of the last timing

  // Writes the initial contents; `self` is the far address of this record.
  void LayOut(FarPtr self);
};

// The module's statics, in the current data segment.
StreamStatics& ModuleStatics();

}  // namespace vt::stream
