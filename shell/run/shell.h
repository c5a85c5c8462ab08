#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/module_loader.h"
#include "platform/runtime/program.h"
#include "shell/results/result_store.h"
#include "shell/run/shell_policy.h"
#include "shell/run/shell_records.h"
#include "shell/texts/shell_strings.h"

namespace vt {

// What the shell shows as a run goes on.
class ShellView {
 public:
  virtual ~ShellView() = default;
  virtual void Status(const std::string& text) { (void)text; }
  virtual void Result(const ResultItem& item, uint64_t value, bool interim) {
    (void)item, (void)value, (void)interim;
  }
  virtual void MessageBox(bool error, const std::string& text) { (void)error, (void)text; }
  virtual void Fault(const std::string& text) { (void)text; }
  virtual void RestoreScreen() {}
  // After each reply, between two calls of the module.
  virtual void Idle() {}
};

// One message the shell saw: a request it sent or a reply it got.
struct ShellEvent {
  bool request;
  int16_t id;
  std::string text;
};

// The host shell's engine: loads a module, drives its tests through the message
// endpoint in the shell's data segment with ExecTest, and answers every reply.
class Shell {
 public:
  Shell(rt::ProgramContext& program, ShellPolicy& policy, ShellStrings* strings, ShellView* view);
  ~Shell();

  bool LoadModule(const std::string& path, std::string* error);
  void UnloadModule();
  LoadedModule* module() { return module_.get(); }

  // Drives one test to its end: how it ended and the items it reported (also kept in
  // results(), every test's since the shell started).
  TestRun RunTest(const std::string& test_id);
  // Tells the module that its group is over.
  void EndGroup();
  // The user's cancel (Ctrl-C): the next request becomes MSG_CANCEL_TEST.
  void RequestCancel();

  ResultStore& results() { return results_; }
  const std::vector<ShellEvent>& transcript() const { return transcript_; }
  void ClearTranscript() { transcript_.clear(); }
  ShellData& data();
  FarPtr CritErrPtr();
  // Blocks lent now.
  size_t lent_blocks() const { return lent_.size(); }

 private:
  static void OnReply(MSG_HANDLER& h);
  static void OnCriticalError(Regs& r);
  void Handle(MSG_HANDLER& h);
  void Lend(MSG_HANDLER& h, const char* text);
  void TakeBack(const char* text);
  void ShowBox(MSG_HANDLER& h, bool error, const char* text);
  void ShowDialog(MSG_HANDLER& h, const char* text);
  void Answer(MSG_HANDLER& h, int16_t id, const std::string& text);
  void RecordResult(const char* text, bool interim);
  void Fault(const std::string& text);
  std::string Text(uint32_t string_id);
  std::string MemoryFileSystemOfDrive(char letter);

  struct Lent {
    uint16_t segment;
  };

  rt::ProgramContext& program_;
  ShellPolicy& policy_;
  ShellStrings* strings_;
  ShellView* view_;
  std::unique_ptr<LoadedModule> module_;
  std::vector<CatalogEntry> catalog_;
  ResultStore results_;
  std::vector<ShellEvent> transcript_;
  std::vector<Lent> lent_;
  TestRun* current_ = nullptr;
  std::string current_test_;
  int loans_ = 0;
  int replies_in_test_ = 0;
  int dialog_attempt_ = 0;
  int16_t test_module_ = -1;  // the language module the loaded module asked for
  std::map<std::string, int> errors_in_test_;
  int warnings_in_test_ = 0;
  FarProc old_int24_{};
  static Shell* active_;
};

}  // namespace vt
