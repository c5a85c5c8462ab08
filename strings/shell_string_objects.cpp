#include "strings/shell_string_objects.h"

#include "platform/runtime/format.h"
#include "platform/screen/code_page_437.h"
#include "strings/string_object.h"

namespace vt {

ShellStringObjects::ShellStringObjects()
    : vantor_(std::make_unique<StringObject>()),
      tests_(std::make_unique<StringObject>()),
      display_(std::make_unique<StringObject>()) {}

// The objects that share module 0's tables go first.
ShellStringObjects::~ShellStringObjects() {
  display_.reset();
  tests_.reset();
  vantor_.reset();
}

bool ShellStringObjects::Open(const char* file_name, bool check_checksum) {
  open_ = false;
  if (!vantor_->valid() || !tests_->valid() || !display_->valid()) return false;
  // The other objects share module 0's tables: they let go before it is reloaded.
  (*display_)->Destroy();
  (*tests_)->Destroy();
  open_ = (*vantor_)->Init(check_checksum ? 1 : 0, file_name);
  return open_;
}

FarPtr ShellStringObjects::VantorObject() const { return vantor_->far(); }
FarPtr ShellStringObjects::TestObject() const { return tests_->far(); }

bool ShellStringObjects::LoadTestModule(int16_t module) {
  return open_ && (*tests_)->LoadModule(vantor_->far(), module);
}

std::string ShellStringObjects::ExchangeText() const {
  char text[24];
  rt::Format(text, sizeof text, "%p %p", VantorObject(), TestObject());
  return text;
}

std::string ShellStringObjects::Text(uint32_t string_id) {
  if (!open_) return "";
  const int16_t module = int16_t(StringModule(string_id));
  ILS& object = module == 0 ? vantor_->get() : display_->get();
  if (module != 0 && object.ModuleNr != module && !object.LoadModule(vantor_->far(), module)) return "";
  const FarPtr p = object.GetString(string_id);
  return p.IsNull() ? "" : Cp437ToUtf8(Machine::Current().memory().CString(p));
}

}  // namespace vt
