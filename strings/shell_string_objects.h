#pragma once
// The shell's side of the language strings.
//
//   ShellStringObjects strings;
//   if (!strings.Open(path)) ...          // module 0; the loader printed why not
//   on MSG_STRINGS_WANTED n:
//     strings.LoadTestModule(n);          // into the test-string object
//     send MSG_STRINGS with strings.ExchangeText()   // "%p %p": shell-wide, test object
//
// Both objects stay in place (and valid for a loaded module) until the next
// LoadTestModule or the end of the ShellStringObjects. Text() serves the shell's own
// display from a third object, so it never disturbs what a module holds.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/memory/far_ptr.h"

namespace vt {

class StringObject;

class ShellStringObjects {
 public:
  ShellStringObjects();
  ~ShellStringObjects();
  ShellStringObjects(const ShellStringObjects&) = delete;
  ShellStringObjects& operator=(const ShellStringObjects&) = delete;

  // Loads module 0 of the language file into the shell-wide object (ILS::Init).
  bool Open(const char* file_name, bool check_checksum = true);
  FarPtr VantorObject() const;
  FarPtr TestObject() const;
  // Loads language module n into the test-string object; false if it cannot be loaded.
  bool LoadTestModule(int16_t module);
  // The text of MSG_STRINGS.
  std::string ExchangeText() const;
  // String m:n for the shell's own display, as UTF-8; "" when it cannot be loaded.
  std::string Text(uint32_t string_id);

 private:
  std::unique_ptr<StringObject> vantor_, tests_, display_;
  bool open_ = false;
};

}  // namespace vt
