#include "shell/shell_policy.h"

#include <cctype>
#include <iostream>

namespace vt {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t:");
  size_t e = s.find_last_not_of(" \t:");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}


std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (std::isalnum(uint8_t(c))) {
      word += char(std::tolower(uint8_t(c)));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// "reps" abbreviates "repetitions": the same first letter, the rest in order.
bool Abbreviates(const std::string& key, const std::string& word) {
  if (key.empty() || word.empty() || key[0] != word[0]) return false;
  size_t at = 0;
  for (char c : key) {
    at = word.find(c, at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return true;
}

}  // namespace

// A setting names a field by its number, by the start of its label or of a word in
// it, or by an abbreviation of such a word; the stronger kind of match wins.
std::optional<std::string> OptionPolicy::MatchSetting(const std::map<std::string, std::string>& settings,
                                                      const DialogField& field, size_t position) {
  const std::string label = Lower(Trim(field.label));
  const auto words = Words(label);
  for (int strength = 0; strength < 4; ++strength) {
    for (const auto& [name, value] : settings) {
      const std::string key = Lower(name);
      if (key.empty()) continue;
      bool match = false;
      switch (strength) {
        case 0: match = key == std::to_string(position + 1); break;
        case 1: match = label.rfind(key, 0) == 0; break;
        case 2: for (const auto& w : words) match |= w.rfind(key, 0) == 0; break;
        default: for (const auto& w : words) match |= Abbreviates(key, w); break;
      }
      if (match) return value;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> OptionPolicy::EditDialog(const DialogRequest& request) {
  if (request.attempt > 1) {
    refusal_ = Trim(request.message).empty() ? "the dialog's values were refused" : Trim(request.message);
    return std::nullopt;
  }
  std::vector<std::string> values;
  for (size_t i = 0; i < request.fields.size(); ++i)
    values.push_back(MatchSetting(settings_, request.fields[i], i).value_or(request.fields[i].value));
  return values;
}

std::optional<std::vector<std::string>> TerminalPolicy::EditDialog(const DialogRequest& request) {
  std::cout << "\n[" << Trim(request.title) << "]\n";
  if (!Trim(request.message).empty()) std::cout << "  " << Trim(request.message) << "\n";
  std::vector<std::string> values;
  for (size_t i = 0; i < request.fields.size(); ++i) {
    const auto& f = request.fields[i];
    std::string preset = request.attempt == 1
                             ? OptionPolicy::MatchSetting(settings_, f, i).value_or(f.value)
                             : f.value;
    const std::string hint = texts_ ? texts_->Get(text::kDialogHint) : "(empty keeps it, q cancels)";
    std::cout << "  " << Trim(f.label) << " [" << preset << "] " << hint << ": " << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    line = Trim(line);
    if (line == "q" || line == "Q") return std::nullopt;
    values.push_back(line.empty() ? preset : line);
  }
  return values;
}

bool TerminalPolicy::CancelOnError(const std::string& text) {
  if (!ask_on_error_) return cancel_;
  // The answer letters are the first letters of the language's "Yes" and "No".
  const std::string question = texts_ ? texts_->Get(text::kCancelTheTest) : "Cancel the test?";
  const char yes = texts_ ? char(std::tolower(uint8_t(texts_->Get(text::kYes)[0]))) : 'y';
  const char no = texts_ ? char(std::tolower(uint8_t(texts_->Get(text::kNo)[0]))) : 'n';
  std::cout << "\n  " << text << "\n  " << question << " [" << char(std::toupper(uint8_t(yes))) << "/" << no << "] "
            << std::flush;
  std::string line;
  if (!std::getline(std::cin, line)) return true;
  line = Trim(line);
  return line.empty() || std::tolower(uint8_t(line[0])) == yes;
}

}  // namespace vt
