#pragma once
#include <cstdint>

#include "modules/stream/rand64.h"
#include "modules/stream/word_tables.h"
#include "platform/memory/far_ptr.h"

namespace vt::stream {

// The module's fixed data that the buffer, text and file routines reach as globals:
// the generator, the word tables and the default phrase.
struct StreamStatics {
  static constexpr char kDefaultPhrase[] = "Qorvex Vantor - Zavuruveru Series - Disk Tests";

  RNG rng;
  WordTables words;
  char DefaultPhrase[sizeof(kDefaultPhrase)];

  // Writes the initial contents; `self` is the far address of this record.
  void LayOut(FarPtr self);
};

// The module's statics, in the current data segment.
StreamStatics& ModuleStatics();

}  // namespace vt::stream
