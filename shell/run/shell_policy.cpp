#include "shell/run/shell_policy.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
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

constexpr int kMatchStrengths = 4;

// A setting names a field by its number (strength 0), by the start of its label or of
// its key (1), of a word in the label (2), or by an abbreviation of such a word or of
// the key (3). The key is the same in every language.
bool Names(const std::string& name, const DialogField& field, size_t position, int strength) {
  const std::string key = Lower(name);
  if (key.empty()) return false;
  const std::string label = Lower(Trim(field.label));
  auto words = Words(label);
  if (!field.key.empty()) words.push_back(field.key);
  bool match = false;
  switch (strength) {
    case 0: match = key == std::to_string(position + 1); break;
    case 1: match = label.rfind(key, 0) == 0 || (!field.key.empty() && field.key.rfind(key, 0) == 0); break;
    case 2: for (const auto& w : words) match |= w.rfind(key, 0) == 0; break;
    default: for (const auto& w : words) match |= Abbreviates(key, w); break;
  }
  return match;
}

}  // namespace

// The stronger kind of match wins.
std::optional<std::string> OptionPolicy::MatchSetting(const std::map<std::string, std::string>& settings,
                                                      const DialogField& field, size_t position) {
  for (int strength = 0; strength < kMatchStrengths; ++strength)
    for (const auto& [name, value] : settings)
      if (Names(name, field, position, strength)) return value;
  return std::nullopt;
}

void SettingUse::Saw(const DialogRequest& request) {
  for (size_t i = 0; i < request.fields.size(); ++i) {
    const DialogField& f = request.fields[i];
    labels_.insert(Trim(f.label) + (f.key.empty() ? "" : " [" + f.key + "]"));
    for (const auto& [name, value] : settings_)
      for (int strength = 0; strength < kMatchStrengths; ++strength)
        if (Names(name, request.fields[i], i, strength)) matched_.insert(name);
  }
}

std::vector<std::string> SettingUse::Unmatched(bool run_over) const {
  std::vector<std::string> names;
  if (labels_.empty() && !run_over) return names;
  for (const auto& [name, value] : settings_)
    if (!matched_.count(name)) names.push_back(name);
  return names;
}

std::string SettingUse::Labels() const {
  std::string list;
  for (const auto& l : labels_) list += (list.empty() ? "" : ", ") + l;
  return list;
}

std::optional<std::string> FieldValueError(const DialogField& field, const std::string& value) {
  const std::string label = Trim(field.label);
  if (field.value_type == 1) {
    if (value.size() == 1 && std::isalpha(uint8_t(value[0]))) return std::nullopt;
    return label + " takes one drive letter, not \"" + value + "\"";
  }
  const long low = field.value_type == 8 ? 0 : -32768, high = field.value_type == 8 ? 255 : 32767;
  char* end = nullptr;
  errno = 0;
  const long number = value.empty() ? 0 : std::strtol(value.c_str(), &end, 10);
  const bool whole = !value.empty() && !std::isspace(uint8_t(value[0])) && *end == 0;
  if (whole && errno == 0 && number >= low && number <= high) return std::nullopt;
  const std::string range = whole ? " from " + std::to_string(low) + " to " + std::to_string(high) : "";
  return label + " takes a whole number" + range + ", not \"" + value + "\"";
}

std::optional<std::vector<std::string>> OptionPolicy::EditDialog(const DialogRequest& request) {
  if (request.attempt > 1) {
    refusal_ = Trim(request.message).empty() ? "the dialog's values were refused" : Trim(request.message);
    return std::nullopt;
  }
  std::vector<std::string> values;
  use_.Saw(request);
  for (size_t i = 0; i < request.fields.size(); ++i) {
    values.push_back(MatchSetting(settings_, request.fields[i], i).value_or(request.fields[i].value));
    if (auto error = FieldValueError(request.fields[i], values.back())) {
      refusal_ = *error;
      std::cerr << "vantor: " << refusal_ << "\n";
      return std::nullopt;
    }
  }
  return values;
}

std::optional<std::vector<std::string>> TerminalPolicy::EditDialog(const DialogRequest& request) {
  use_.Saw(request);
  std::cout << "\n[" << Trim(request.title) << "]\n";
  if (!Trim(request.message).empty()) std::cout << "  " << Trim(request.message) << "\n";
  std::vector<std::string> values;
  for (size_t i = 0; i < request.fields.size(); ++i) {
    const auto& f = request.fields[i];
    const auto given = request.attempt == 1 ? OptionPolicy::MatchSetting(settings_, f, i) : std::nullopt;
    // A value the command line gives is used as it stands (unless it does not fit).
    if (given && !ask_given_ && !FieldValueError(f, *given)) {
      std::cout << "  " << Trim(f.label) << ": " << *given << "\n";
      values.push_back(*given);
      continue;
    }
    std::string preset = given.value_or(f.value);
    const std::string hint = texts_ ? texts_->Get(text::kDialogHint) : "(empty keeps it, q cancels)";
    for (;;) {
      std::cout << "  " << Trim(f.label) << " [" << preset << "] " << hint << ": " << std::flush;
      const auto typed = input_.Read();
      if (!typed) {
        std::cout << "\n";  // the prompt's line ends (after the terminal's ^C)
        return std::nullopt;
      }
      const std::string line = Trim(*typed);
      if (line == "q" || line == "Q") return std::nullopt;
      const std::string value = line.empty() ? preset : line;
      if (auto error = FieldValueError(f, value)) {
        std::cout << "  " << *error << "\n";
        continue;
      }
      values.push_back(value);
      break;
    }
  }
  return values;
}

bool TerminalPolicy::CancelOnError(const std::string& text) {
  if (!ask_on_error_) return cancel_;
  // The answers are the language's "Yes" and "No" or their first letters.
  const std::string question = texts_ ? texts_->Get(text::kCancelTheTest) : "Cancel the test?";
  const std::string yes = Lower(texts_ ? texts_->Get(text::kYes) : "yes");
  const std::string no = Lower(texts_ ? texts_->Get(text::kNo) : "no");
  std::cout << "\n  " << text << "\n";
  for (;;) {
    std::cout << "  " << question << " [" << char(std::toupper(uint8_t(yes[0]))) << "/" << no[0] << "] " << std::flush;
    const auto typed = input_.Read();
    if (!typed) {
      std::cout << "\n";
      return true;
    }
    const std::string line = Lower(Trim(*typed));
    if (line.empty() || line == yes.substr(0, 1) || line == yes) return true;
    if (line == no.substr(0, 1) || line == no) return false;
  }
}

}  // namespace vt
