#pragma once
#include <cstdint>
#include <cstring>

namespace vt {

// The number of the test whose id is `id` among `count` tests, `id_of(nr)` giving the id
// of test nr; `count` when none has it (the shell asked for a test the module lacks).
template <class IdOf>
int16_t FindTestNumber(const char* id, int16_t count, IdOf id_of) {
  int16_t nr = 0;
  while (nr < count && std::strcmp(id_of(nr), id) != 0) ++nr;
  return nr;
}

}  // namespace vt
