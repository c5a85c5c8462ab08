#include "modules/stream/word_list.h"

#include "modules/stream/rand64.h"
#include "platform/machine.h"

namespace vt::stream {

FarPtr WordList::SelectRandomWord() const {
  const uint32_t index = Random(count);
  return Machine::Current().memory().at<FarPtr>(words + int32_t(index * sizeof(FarPtr)));
}

}  // namespace vt::stream
