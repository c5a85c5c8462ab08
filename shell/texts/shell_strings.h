#pragma once
#include <cstdint>
#include <string>

#include "platform/memory/far_ptr.h"

namespace vt {

// Texts of a language by string id m:n.
class TextSource {
 public:
  virtual ~TextSource() = default;
  // Text of string m:n for the shell's own display ("" when there is none).
  virtual std::string Text(uint32_t string_id) = 0;
};

// The shell's language strings: its module-0 object and its test-string object in
// machine memory, lent to modules with message 51, and texts for its own display.
class ShellStrings : public TextSource {
 public:
  virtual FarPtr VantorObject() = 0;
  virtual FarPtr TestObject() = 0;
  // Loads language module n into the test-string object.
  virtual bool LoadTestModule(int16_t module) = 0;
};

}  // namespace vt
