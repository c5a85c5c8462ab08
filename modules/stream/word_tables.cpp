#include "modules/stream/word_tables.h"

namespace vt::stream {
namespace {

template <size_t N>
void Place(FarPtr (&entries)[N], const char* const (&source)[N], char* pool, size_t* used,
           FarPtr pool_far) {
  for (size_t i = 0; i < N; ++i) {
    const size_t length = std::strlen(source[i]) + 1;
    std::memcpy(pool + *used, source[i], length);
    entries[i] = pool_far + int32_t(*used);
    *used += length;
  }
}

}  // namespace

void WordTables::LayOut(FarPtr self) {
  const FarPtr pool_far = self + int32_t(offsetof(WordTables, Pool));
  size_t used = 0;
  Place(Adjectives, words::kAdjectives, Pool, &used, pool_far);
  Place(SubjectPronouns, words::kSubjectPronouns, Pool, &used, pool_far);
  Place(ObjectPronouns, words::kObjectPronouns, Pool, &used, pool_far);
  Place(Names, words::kNames, Pool, &used, pool_far);
  Place(Nouns, words::kNouns, Pool, &used, pool_far);
  Place(Adverbs, words::kAdverbs, Pool, &used, pool_far);
  Place(Verbs, words::kVerbs, Pool, &used, pool_far);
  Place(Conjunctions, words::kConjunctions, Pool, &used, pool_far);
  Place(ObjectConjunctions, words::kObjectConjunctions, Pool, &used, pool_far);
  Place(EndingPunctuation, words::kEndingPunctuation, Pool, &used, pool_far);
}

}  // namespace vt::stream
