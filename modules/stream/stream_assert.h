#pragma once

namespace vt::stream {

// Reports a broken invariant the way the C run time's assert does and ends the program.
[[noreturn]] void AssertionFailed(const char* expression, const char* source_module, int line);

#define STREAM_ASSERT(condition, text, source_module) \
  ((condition) ? void(0) : ::vt::stream::AssertionFailed(text, source_module, __LINE__))

}  // namespace vt::stream
