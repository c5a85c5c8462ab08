#include "modules/stream/stream_assert.h"

#include <cstdio>
#include <cstdlib>

namespace vt::stream {

void AssertionFailed(const char* expression, const char* source_module, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, source_module, line);
  std::abort();
}

}  // namespace vt::stream
