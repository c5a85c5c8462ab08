#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "shell/texts/shell_strings.h"

namespace vt {

// A language file's texts read on the host, for the commands that only read and show
// result files (results, compare, report, export, profiles): they start no machine.
class LanguageFileTexts : public TextSource {
 public:
  // Reads the file; false, with the path and why in *error, when it is no regular file
  // of a bounded size or no sound language file.
  bool Open(const std::string& path, std::string* error);
  std::string Text(uint32_t string_id) override;

 private:
  std::vector<std::vector<std::string>> modules_;  // UTF-8
};

}  // namespace vt
