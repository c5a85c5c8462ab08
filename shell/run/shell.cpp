#include "shell/run/shell.h"

#include <cstring>

#include "framework/data_segment.h"
#include "platform/dos/drive_map.h"
#include "platform/runtime/format.h"
#include "platform/runtime/result_note.h"
#include "platform/screen/code_page_437.h"
#include "platform/time/machine_wait.h"
#include "shell/results/host_facts.h"
#include "shell/results/unit_conversion.h"
#include "shell/run/dialog_keys.h"
#include "shell/texts/shell_texts.h"

namespace vt {

Shell* Shell::active_ = nullptr;

namespace {

constexpr uint32_t kMaxLoanBytes = 0xA0000;
constexpr uint32_t kMaxBoxText = 127;
// Without a person to ask, an error that keeps coming back in one test ends it.
constexpr int kMaxSameErrorUnattended = 3;
constexpr int kMaxWarningsUnattended = 10;

// 9 VGA, 5 any monochrome display, 2 CGA, 4 the other colour adapters (EGA class).
uint16_t DisplayCode(const MachineProfile& p) {
  if (MonochromeDisplay(p)) return SysConfig::kMonochrome;
  switch (p.display) {
    case DisplayAdapter::kVga: return SysConfig::kVga;
    case DisplayAdapter::kCga: return SysConfig::kCga;
    default: return SysConfig::kEga;
  }
}

}  // namespace

Shell::Shell(rt::ProgramContext& program, ShellPolicy& policy, ShellStrings* strings, ShellView* view)
    : program_(program), policy_(policy), strings_(strings), view_(view) {
  active_ = this;
  ShellData& d = data();
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  d.Endpoint.Init();
  for (int id = 0; id < kMessageSlots; ++id) d.Endpoint.SetProcessFunct(int16_t(id), OnReply);
  d.Config.Display = DisplayCode(program_.machine().profile());
  // The shell's critical-error handler fills the record the modules read.
  Machine& m = program_.machine();
  old_int24_ = m.Vector(0x24);
  const FarProc handler = m.code().FarOf<InterruptHandler>(OnCriticalError);
  Regs r;
  r.ax = 0x2524;
  r.ds = handler.seg;
  r.dx = handler.off;
  m.Int(0x21, r);
}

Shell::~Shell() {
  UnloadModule();
  Regs r;
  r.ax = 0x2524;
  r.ds = old_int24_.seg;
  r.dx = old_int24_.off;
  program_.machine().Int(0x21, r);
  if (active_ == this) active_ = nullptr;
}

ShellData& Shell::data() {
  return program_.machine().memory().at<ShellData>(FarPtr{0, program_.data_segment()});
}

FarPtr Shell::CritErrPtr() { return FarPtr{uint16_t(offsetof(ShellData, CritErr)), program_.data_segment()}; }

void Shell::OnCriticalError(Regs& r) {
  // Runs with the shell's data segment: DI's low byte is the error code.
  OwnDataSegment own;
  if (!active_) return;
  CritErrRec& rec = active_->data().CritErr;
  rec.Flag = 1;
  rec.Code = int16_t(r.di & 0xFF);
  r.set_al(3);  // fail the call
}

bool Shell::LoadModule(const std::string& path, std::string* error) {
  UnloadModule();
  module_ = LoadedModule::Load(path, error);
  test_module_ = -1;
  if (!module_) return false;
  catalog_ = module_->Catalog();
  data().Endpoint.EnableSend(module_->funcaddr());
  return true;
}

void Shell::UnloadModule() {
  for (const auto& block : lent_) program_.machine().mcb().Free(block.segment);
  lent_.clear();
  module_.reset();
  catalog_.clear();
}

std::string Shell::Text(uint32_t string_id) {
  if (strings_) {
    std::string t = strings_->Text(string_id);
    if (!t.empty()) return t;
  }
  return std::to_string(string_id >> 16) + ":" + std::to_string(string_id & 0xFFFF);
}

std::string Shell::MemoryFileSystemOfDrive(char letter) {
  Machine& m = program_.machine();
  for (const auto& d : m.profile().drives)
    if (d.letter == letter && !d.volume.empty()) {
      if (std::string fs = MemoryFileSystem(d.volume); !fs.empty()) return fs;
    }
  const auto dir = m.drives().Directory(letter);
  return dir ? MemoryFileSystem(*dir) : "";
}

TestRun Shell::RunTest(const std::string& test_id) {
  TestRun run;
  TestOutcome& outcome = run.outcome;
  outcome.id = test_id;
  current_ = &run;
  current_test_ = test_id;
  replies_in_test_ = 0;
  dialog_attempt_ = 0;
  errors_in_test_.clear();
  warnings_in_test_ = 0;
  // On a virtual clock every test starts at a tick's start: its figures repeat whatever
  // ran before it.
  program_.machine().AdvanceToTickBoundary();
  rt::TakeNotApplicable();  // stale notes belong to no test
  rt::TakeHostError();
  program_.machine().faults().TakeFired();
  transcript_.push_back({true, MSG_RUN_TEST, test_id});
  try {
    data().Endpoint.ExecTest(test_id.c_str());
  } catch (const MemoryFault& e) {
    Fault(std::string("module fault: ") + e.what());
    outcome.cancelled = true;
  }
  if (!lent_.empty()) {
    Fault(ShellTexts(strings_).Get(text::kBlockStillLent) + " (" + std::to_string(lent_.size()) + ")");
    for (const auto& block : lent_) program_.machine().mcb().Free(block.segment);
    lent_.clear();
  }
  outcome.not_applicable = Cp437ToUtf8(rt::TakeNotApplicable());  // module texts are code page 437
  for (const auto& [kind, count] : program_.machine().faults().TakeFired())
    outcome.injected.push_back(kind + " x" + std::to_string(count));
  // The test's figures carry the faults that fired while they were measured, and the
  // memory file system when the drive it timed lies on one.
  std::string memory_fs;
  for (const char letter : outcome.drives)
    if (memory_fs.empty()) memory_fs = MemoryFileSystemOfDrive(letter);
  // A test whose figures all measured nothing (addresses are no measurement either way)
  // produced no result; the first such figure's reason says why.
  bool measured = false, any_figure = false;
  std::string nothing;
  for (auto& item : run.items) {
    item.faults = outcome.injected;
    item.memory_fs = memory_fs;
    const UnitRule* rule = FindUnitRule(item.unit_string, item.id);
    if (!item.has_value || (rule && rule->hex)) continue;
    any_figure = true;
    measured |= !item.NoMeasurement();
    if (item.NoMeasurement() && nothing.empty())
      nothing = item.no_figure.empty() ? ShellTexts(strings_).Get(text::kNoCountOfItsClock) : item.no_figure;
  }
  if (any_figure && !measured) outcome.measured_nothing = nothing;
  current_ = nullptr;
  results_.Add(run);
  return run;
}

void Shell::EndGroup() {
  transcript_.push_back({true, MSG_END_OF_GROUP, ""});
  data().Endpoint.SendMsg(MSG_END_OF_GROUP, "");
}

void Shell::RequestCancel() { data().Endpoint.SetCancelFlag(); }

void Shell::OnReply(MSG_HANDLER& h) {
  if (active_) active_->Handle(h);
}

void Shell::Answer(MSG_HANDLER& h, int16_t id, const std::string& text) {
  transcript_.push_back({true, id, text});
  h.SendMsg(id, text.c_str());
  if (!h.InMsg.IsNull()) transcript_.push_back({false, h.InId(), h.MsgText()});
}

void Shell::Handle(MSG_HANDLER& h) {
  const int16_t id = h.InId();
  const std::string text = h.MsgText();
  transcript_.push_back({false, id, text});
  ++replies_in_test_;
  if (current_ && id != MSG_NULL && id != MSG_STRINGS_WANTED && id != MSG_DONE) current_->outcome.acted = true;
  switch (id) {
    case MSG_STATUS:
      if (view_) view_->Status(text);
      if (current_ && !text.empty()) current_->outcome.last_status = text;
      break;
    case MSG_INTERIM_RESULT:
    case MSG_RESULT:
      // A pass whose wait the user's cancel cut short is no figure.
      if (!machine_wait::Cancelled()) RecordResult(text.c_str(), id == MSG_INTERIM_RESULT);
      break;
    case MSG_GET_MEMORY:
      Lend(h, text.c_str());
      break;
    case MSG_FREE_MEMORY:
      TakeBack(text.c_str());
      break;
    case MSG_SPAWN:
      SpawnProgram(h);
      // SpawnProgram sent the status itself; it is still the outgoing message.
      transcript_.push_back({true, h.OutMsg.Id, h.OutMsg.Text});
      if (!h.InMsg.IsNull()) transcript_.push_back({false, h.InId(), h.MsgText()});
      break;
    case MSG_ERROR:
    case MSG_WARNING:
      ShowBox(h, id == MSG_ERROR, text.c_str());
      break;
    case MSG_DIALOG:
      ShowDialog(h, text.c_str());
      break;
    case MSG_CRIT_ERR_WANTED: {
      char answer[16];
      rt::Format(answer, sizeof answer, "%p", CritErrPtr());
      Answer(h, MSG_SET_CRIT_ERR, answer);
      break;
    }
    case MSG_CONFIG_WANTED: {
      char answer[16];
      rt::Format(answer, sizeof answer, "%p",
                 FarPtr{uint16_t(offsetof(ShellData, Config)), program_.data_segment()});
      Answer(h, MSG_SET_CONFIG, answer);
      break;
    }
    case MSG_RESTORE_SCREEN:
      if (view_) view_->RestoreScreen();
      break;
    case MSG_STRINGS_WANTED: {
      int16_t module = 0;
      rt::Scan(text.c_str(), "%d", &module);
      test_module_ = module;
      FarPtr vantor{}, tests{};
      if (strings_) {
        if (!strings_->LoadTestModule(module)) Fault(ShellTexts(strings_).Say(text::kLanguageModuleMissing, module));
        vantor = strings_->VantorObject();
        tests = strings_->TestObject();
      }
      char answer[32];
      rt::Format(answer, sizeof answer, "%p %p", vantor, tests);
      Answer(h, MSG_STRINGS, answer);
      break;
    }
    case MSG_FORCE_CANCEL:
      ForceCancel(h);
      break;
    default:
      break;
  }
  if (view_) view_->Idle();
  if (policy_.CancelBeforeRequest(replies_in_test_ + 1)) h.SetCancelFlag();
  if (current_ && h.CancelFlag) current_->outcome.cancelled = true;
  // ExecTest's next request follows from the cancel flag.
  if (id != MSG_DONE) transcript_.push_back({true, int16_t(h.CancelFlag ? MSG_CANCEL_TEST : MSG_RUN_TEST), current_test_});
}

void Shell::RecordResult(const char* text, bool interim) {
  // "%s %llu": the item id has a blank of its own, so the value is the last word. It is
  // read whole, in 64 bits: a fast host's figure can pass 2^32.
  std::string t = text;
  const size_t blank = t.find_last_of(' ');
  uint64_t value = 0;
  if (blank == std::string::npos || rt::Scan(t.c_str() + blank + 1, "%llu", &value) != 1) {
    Fault("malformed result text \"" + t + "\"");
    return;
  }
  const std::string item_id = t.substr(0, blank);
  // Figures after the test's end (a reply to the end of the group) belong to no test;
  // their notes go with them.
  if (!current_) {
    rt::TakeResultNote(item_id), rt::TakeResultBasis(item_id), rt::TakeNoFigure(item_id), rt::TakeEmulation(item_id);
    return;
  }
  ResultItem& item = current_->Item(item_id);
  if (item.name.empty()) {
    item.name = item_id;
    for (const auto& entry : catalog_) {
      if (item_id != entry.id) continue;
      item.name = Text(entry.name_string);
      if (entry.unit_string) item.unit = Text(entry.unit_string);
      item.unit_string = entry.unit_string;
      item.divisor = entry.divisor ? entry.divisor : 1;
    }
  }
  if (interim) {
    item.interim.push_back(value);
  } else {
    item.has_value = true;
    item.value = value;
    item.note = Cp437ToUtf8(rt::TakeResultNote(item_id));
    item.basis = rt::TakeResultBasis(item_id);
    item.no_figure = Cp437ToUtf8(rt::TakeNoFigure(item_id));
    item.emulation = Cp437ToUtf8(rt::TakeEmulation(item_id));
    ++current_->outcome.results;
  }
  if (view_) view_->Result(item, value, interim);
}

void Shell::Lend(MSG_HANDLER& h, const char* text) {
  uint32_t units = 0;
  FarPtr block{};
  ++loans_;
  if (rt::Scan(text, "%lu", &units) == 1 && units > 0 && uint64_t(units) * 4 <= kMaxLoanBytes &&
      !policy_.RefuseLoan(loans_)) {
    const uint32_t paragraphs = (units * 4 + 15) / 16;
    const auto result = program_.machine().mcb().Allocate(uint16_t(paragraphs), program_.machine().psp());
    if (result.error == McbChain::kOk) {
      block = FarPtr{0, result.value};
      lent_.push_back({result.value});
    }
  }
  char answer[16];
  rt::Format(answer, sizeof answer, "%p", block);
  Answer(h, MSG_SET_MEMORY, answer);
  if (!h.InMsg.IsNull() && h.InId() == MSG_ERROR) ShowBox(h, true, h.MsgText());
}

void Shell::TakeBack(const char* text) {
  FarPtr block{};
  if (rt::Scan(text, "%p", &block) != 1) return Fault(std::string("malformed block address \"") + text + "\"");
  const uint32_t linear = block.Linear();
  for (auto it = lent_.begin(); it != lent_.end(); ++it) {
    if (uint32_t(it->segment) * 16 != linear) continue;
    program_.machine().mcb().Free(it->segment);
    lent_.erase(it);
    return;
  }
  Fault(ShellTexts(strings_).Get(text::kBlockNotLent) + ": " + text);
}

void Shell::ShowBox(MSG_HANDLER& h, bool error, const char* text) {
  FarPtr at{};
  std::string message;
  if (rt::Scan(text, "%p", &at) == 1 && !at.IsNull()) {
    try {
      const char* raw = program_.machine().memory().CString(at, 0xFFFF);
      message.assign(raw, strnlen(raw, kMaxBoxText));
    } catch (const MemoryFault&) {
      message = "(unreadable message text)";
    }
  }
  // A host error behind the module's message (a disk image the host cannot read) is
  // said with it: its path and the host's reason.
  if (const std::string host = rt::TakeHostError(); !host.empty()) {
    message += "\n";
    for (char c : host) message += uint8_t(c) < 0x80 ? c : '?';
  }
  if (view_) view_->MessageBox(error, message);
  if (!error) {
    // Without a person to watch, a warning that keeps coming back (a pass repeated
    // after each recoverable fault) ends the test as well.
    if (!policy_.interactive() && ++warnings_in_test_ >= kMaxWarningsUnattended) {
      Fault("warnings came back " + std::to_string(kMaxWarningsUnattended) + " times; the test was ended");
      h.SetCancelFlag();
    }
    return;
  }
  if (current_) {
    current_->outcome.had_error = true;
    current_->outcome.errors.push_back(Cp437ToUtf8(message));
  }
  if (policy_.CancelOnError(message)) {
    h.SetCancelFlag();
  } else if (!policy_.interactive() && ++errors_in_test_[message] >= kMaxSameErrorUnattended) {
    Fault("the same error came back " + std::to_string(kMaxSameErrorUnattended) + " times; the test was ended");
    h.SetCancelFlag();
  }
}

void Shell::ShowDialog(MSG_HANDLER& h, const char* text) {
  MachineMemory& mem = program_.machine().memory();
  FarPtr at{};
  if (rt::Scan(text, "%p", &at) != 1) return Fault(std::string("malformed dialog address \"") + text + "\"");
  try {
    const DLG_BLOCK block = mem.at<DLG_BLOCK>(at);
    const DLG_HEADER header = mem.at<DLG_HEADER>(block.Hdr);
    auto text_at = [&](FarPtr p, uint32_t max) {
      if (p.IsNull()) return std::string();
      const char* raw = mem.CString(p, 0xFFFF);
      return std::string(raw, strnlen(raw, max));
    };
    DialogRequest request;
    request.title = text_at(header.Title, 40);
    request.message = text_at(header.Message, 40);
    request.attempt = ++dialog_attempt_;
    std::vector<DLG_FIELD> fields;
    for (uint16_t i = 0; i < block.NumFields && i < 16; ++i) {
      const DLG_FIELD f = mem.at<DLG_FIELD>(block.Fields + int32_t(i * sizeof(DLG_FIELD)));
      fields.push_back(f);
      std::string value;
      switch (f.ValueType) {
        case DLG_FIELD::kDriveLetter: value = std::string(1, mem.Read<char>(f.Value)); break;
        case DLG_FIELD::kNumber8: value = std::to_string(mem.Read<uint8_t>(f.Value)); break;
        default: value = std::to_string(mem.Read<int16_t>(f.Value)); break;
      }
      const std::string label = text_at(f.Label, 40);
      request.fields.push_back({label, f.ValueType, value, DialogFieldKey(strings_, test_module_, label)});
    }
    auto values = policy_.EditDialog(request);
    if (!values) {
      h.SetCancelFlag();
      if (current_ && dialog_attempt_ > 1) current_->outcome.had_error = true;
      if (view_ && dialog_attempt_ > 1) view_->MessageBox(true, request.message);
      return;
    }
    for (size_t i = 0; i < fields.size() && i < values->size(); ++i) {
      const std::string& v = (*values)[i];
      const DLG_FIELD& f = fields[i];
      if (f.ValueType == DLG_FIELD::kDriveLetter) {
        if (!v.empty()) mem.Write<char>(f.Value, char(std::toupper(uint8_t(v[0]))));
        if (current_) current_->outcome.drives.push_back(mem.Read<char>(f.Value));
      } else {
        int32_t number = 0;
        rt::Scan(v.c_str(), "%ld", &number);
        if (f.ValueType == DLG_FIELD::kNumber8) mem.Write<uint8_t>(f.Value, uint8_t(number));
        else mem.Write<int16_t>(f.Value, int16_t(number));
      }
    }
    Answer(h, MSG_VERIFY_PARAMS, "");
  } catch (const MemoryFault& e) {
    Fault(std::string("dialog block unreadable: ") + e.what());
    h.SetCancelFlag();
  }
}

void Shell::Fault(const std::string& text) {
  if (current_) current_->outcome.faults.push_back(text);
  if (view_) view_->Fault(text);
}

}  // namespace vt
