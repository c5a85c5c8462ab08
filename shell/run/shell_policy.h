#pragma once
#include <cstdint>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/terminal/line_reader.h"
#include "shell/texts/shell_texts.h"

namespace vt {

// One edit field of a parameter dialog as the shell shows it.
struct DialogField {
  std::string label;
  uint16_t value_type;  // 1 drive letter, 3 16-bit number, 8 8-bit number
  std::string value;    // current value as text
  std::string key = "";  // its name in every language ("drive"; shell/run/dialog_keys.h), if known
};

struct DialogRequest {
  std::string title;
  std::string message;  // the module's message line (blank unless a value was refused)
  std::vector<DialogField> fields;
  int attempt;  // 1 the first time this dialog is shown in a test
};

// What the user (or a script) decides where the shell asks.
class ShellPolicy {
 public:
  virtual ~ShellPolicy() = default;
  // New values for the fields (as text, in field order), or nullopt to cancel.
  virtual std::optional<std::vector<std::string>> EditDialog(const DialogRequest& request) = 0;
  // After an error box: true to cancel the test.
  virtual bool CancelOnError(const std::string& text) = 0;
  // Whether to refuse a memory loan (n counts loans in the run, from 1).
  virtual bool RefuseLoan(int n) { (void)n; return false; }
  // Whether the user cancels the test before request `n` (1-based, per test).
  virtual bool CancelBeforeRequest(int n) { (void)n; return false; }
  // A person answers (the shell then leaves retries to them).
  virtual bool interactive() const { return false; }
};

// Which NAME=VALUE settings matched a field of a dialog shown in the run.
class SettingUse {
 public:
  explicit SettingUse(const std::map<std::string, std::string>& settings) : settings_(settings) {}
  void Saw(const DialogRequest& request);
  // The names that matched no field of any dialog shown so far; before the first
  // dialog none, unless the run is over.
  std::vector<std::string> Unmatched(bool run_over = false) const;
  // The labels of the fields shown so far, for the message.
  std::string Labels() const;

 private:
  std::map<std::string, std::string> settings_;
  std::set<std::string> matched_;
  std::set<std::string> labels_;
};

// Why `value` does not fit the field (a drive letter is one letter; a number is all
// digits and in the field's range), or nullopt when it does.
std::optional<std::string> FieldValueError(const DialogField& field, const std::string& value);

// Answers from command-line options: dialog values from NAME=VALUE pairs matched to a
// field's label or key (case-insensitive, leading part of either) or to its position
// ("1", "2"); error boxes by mode. A refused dialog is an error, not a loop.
class OptionPolicy : public ShellPolicy {
 public:
  enum class OnError { kCancel, kContinue };
  OptionPolicy(std::map<std::string, std::string> settings, OnError on_error)
      : settings_(std::move(settings)), on_error_(on_error) {}
  std::optional<std::vector<std::string>> EditDialog(const DialogRequest& request) override;
  bool CancelOnError(const std::string&) override { return on_error_ == OnError::kCancel; }
  // The reason the last dialog was given up, for the shell's report.
  const std::string& refusal() const { return refusal_; }
  const SettingUse& use() const { return use_; }

  static std::optional<std::string> MatchSetting(const std::map<std::string, std::string>& settings,
                                                 const DialogField& field, size_t position);

 private:
  std::map<std::string, std::string> settings_;
  OnError on_error_;
  std::string refusal_;
  SettingUse use_{settings_};
};

// Asks on the terminal: dialog fields with their current values as defaults, error
// boxes as a question. A field that a setting gives is not asked (its value is shown)
// unless every field is to be asked, the given value then its default; a value that
// does not fit its field is asked for, and so is every field of a dialog shown again.
class TerminalPolicy : public ShellPolicy {
 public:
  // Answers are read from `input` (standard input unless a test gives another).
  explicit TerminalPolicy(std::map<std::string, std::string> settings, bool ask_on_error,
                          bool cancel_when_not_asking, int input = 0)
      : settings_(std::move(settings)), ask_on_error_(ask_on_error), cancel_(cancel_when_not_asking), input_(input) {}
  std::optional<std::vector<std::string>> EditDialog(const DialogRequest& request) override;
  bool CancelOnError(const std::string& text) override;
  bool interactive() const override { return true; }
  const SettingUse& use() const { return use_; }
  // Whether fields that settings give are asked too (--ask).
  void set_ask_given(bool ask) { ask_given_ = ask; }
  // The language's texts for the prompts (none: English).
  void set_texts(const ShellTexts* texts) { texts_ = texts; }
  // A prompt waiting for its answer gives up once this turns true (a Ctrl-C): the
  // dialog is cancelled, the question on an error answered "cancel".
  void set_cancel_check(std::function<bool()> cancelled) { input_.set_cancel_check(std::move(cancelled)); }

 private:
  std::map<std::string, std::string> settings_;
  bool ask_on_error_;
  bool cancel_;
  bool ask_given_ = false;
  SettingUse use_{settings_};
  const ShellTexts* texts_ = nullptr;
  LineReader input_;
};

}  // namespace vt
