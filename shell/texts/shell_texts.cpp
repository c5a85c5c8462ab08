#include "shell/texts/shell_texts.h"

namespace vt {

std::string ShellTexts::Get(uint16_t number) const {
  if (strings_) {
    std::string t = strings_->Text(number);
    if (!t.empty()) return t;
  }
  return "0:" + std::to_string(number);
}

}  // namespace vt
