#include "shell/texts/language_file_texts.h"

#include "lang/lngc/lng_reader.h"
#include "platform/runtime/regular_file.h"
#include "platform/screen/code_page_437.h"
#include "strings/lng_format.h"

namespace vt {

bool LanguageFileTexts::Open(const std::string& path, std::string* error) {
  std::string bytes;
  if (!rt::ReadRegularFile(path, kMaxLanguageFileBytes, &bytes, error)) return false;
  auto read = lngc::ReadLanguageFileBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), error);
  if (!read || !read->checksum_ok) {
    if (read) *error = path + ": its checksum does not match";
    return false;
  }
  modules_.clear();
  for (const auto& module : read->source.modules) {
    auto& texts = modules_.emplace_back();
    for (const auto& text : module) texts.push_back(Cp437ToUtf8(text));
  }
  return true;
}

std::string LanguageFileTexts::Text(uint32_t string_id) {
  // As the string objects in machine memory answer: a module the file lacks has no
  // texts; a number past its module's texts is text 0:0 ("(text missing)").
  const uint16_t module = StringModule(string_id), number = StringNumber(string_id);
  if (module >= modules_.size()) return "";
  if (number < modules_[module].size()) return modules_[module][number];
  return modules_[0].empty() ? "" : modules_[0][0];
}

}  // namespace vt
