#pragma once
#include <cstdint>

#include "platform/memory/far_ptr.h"

namespace vt::stream {

// A table of words: a count and a far pointer to `count` far pointers to words.
struct WordList {
  uint16_t count;
  FarPtr words;

  void Init(uint16_t word_count, FarPtr word_array) {
    count = word_count;
    words = word_array;
  }
  // A word drawn with Random over count.
  FarPtr SelectRandomWord() const;
};

}  // namespace vt::stream
