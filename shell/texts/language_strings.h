#pragma once
#include <string>

#include "shell/texts/shell_strings.h"
#include "strings/shell_string_objects.h"

namespace vt {

// The shell's strings from a language file.
class LanguageStrings : public ShellStrings {
 public:
  // Opens the file (module 0); false, with the loader's message printed, when it fails.
  bool Open(const std::string& path) { return objects_.Open(path.c_str()); }
  FarPtr VantorObject() override { return objects_.VantorObject(); }
  FarPtr TestObject() override { return objects_.TestObject(); }
  bool LoadTestModule(int16_t module) override { return objects_.LoadTestModule(module); }
  std::string Text(uint32_t string_id) override { return objects_.Text(string_id); }

  // The language file a run uses: the one asked for, else VOXSTR.LNG in the current
  // directory when it is a regular file, else the one in the data directory
  // (ProgramFiles::data).
  static std::string Locate(const std::string& asked);

 private:
  ShellStringObjects objects_;
};

}  // namespace vt
