#include "rundown/rundown.h"

#include <cstdio>
#include <cstring>

#include "framework/data_segment.h"
#include "platform/devices/keyboard.h"
#include "platform/dos/drive_map.h"
#include "platform/runtime/delay.h"
#include "platform/screen/code_page_437.h"
#include "rundown/elapsed_time.h"
#include "rundown/result_file.h"
#include "rundown/rundown_screen.h"
#include "rundown/rundowna.h"
#include "strings/locale.h"
#include "strings/string_object.h"

namespace vt::rundown {
namespace {

// Between two looks at the keyboard and the clock in the wait.
constexpr uint32_t kPollMs = 10;

RundownData& D() { return DataSegment<RundownData>::Get(); }

uint32_t Id(uint16_t n) { return StringId(kLanguageModule, n); }

void CopyTexts() {
  RundownData& d = D();
  const struct {
    char* dest;
    uint16_t max;
    uint16_t number;
  } copies[] = {
      {d.Title, kTitleChars, 1},     {d.Error, kLineChars, 2},       {d.Blanks, kLineChars, 3},
      {d.BoxTop, kLineChars, 4},     {d.BoxLeft, kBoxLeftChars, 5},  {d.BoxRight, kBoxRightChars, 6},
      {d.BoxBot, kLineChars, 7},     {d.TitleTime, kLineChars, 8},   {d.Prompt, kLineChars, 9},
      {d.yep, 1, 10},                {d.nope, 1, 11},
  };
  for (const auto& c : copies) CopyString(c.dest, Id(c.number), c.max);
  d.No = char(toupper(uint8_t(d.nope[0])));
  d.Yes = char(toupper(uint8_t(d.yep[0])));
  // What follows the time in the box; it must stay a "$"-terminated text.
  const size_t right = std::strlen(d.BoxRight);
  // Saved now because FormatTime overwrites the first 11 characters or more. A 15-character text
  // leaves a tail of 4, and an added "$" still fits.
  std::strcpy(d.BoxRightTail, right > kTimeChars ? d.BoxRight + kTimeChars : "");
  if (!std::strchr(d.BoxRightTail, '$')) std::strcat(d.BoxRightTail, "$");
}

void TakeSeparators() {
  RundownData& d = D();
  // Needs ilsVantorP set. An empty separator would put a null into the time and cut it short,
  // hence the defaults.
  const CountryInfo& country = Machine::Current().memory().at<ILS>(d.ils.ilsVantorP).Header.Country;
  d.time_sep = country.TimeSep[0] ? country.TimeSep[0] : ':';
  d.dec_sep = country.Decimal[0] ? country.Decimal[0] : '.';
}

// A printed text of the language file ends at its "$", as DOS prints it.
void PrintHost(const char* text) { std::fputs(Cp437ToUtf8(std::string(text, std::strcspn(text, "$"))).c_str(), stdout); }

// The elapsed time now at the start of BoxRight, the rest of the language's text after
// it. Returns the time in hundredths.
uint64_t FormatTime() {
  RundownData& d = D();
  const uint64_t hundredths = ElapsedHundredths(ReadTicks());
  const std::string time = FormatElapsed(hundredths, d.time_sep, d.dec_sep);
  // From 100 hours on the time outgrows 11 characters and the tail moves right. The largest tick
  // count is about 65,528 hours, 14 characters, within kMaxTimeChars.
  std::memcpy(d.BoxRight, time.data(), time.size());
  std::strcpy(d.BoxRight + time.size(), d.BoxRightTail);
  d.TimeLength = uint16_t(time.size());
  return hundredths;
}

std::string g_battery_log_problem;
bool g_battery_log_headed = false;  // the measurement's heading is in RUNDOWN.CSV

// The battery's line in RUNDOWN.CSV beside the result files, when there is a battery.
void LogBattery(const RundownOptions& options, uint64_t hundredths) {
  const auto battery = ReadBattery(options.power_supply);
  if (!battery) return;
  Machine& m = Machine::Current();
  const auto directory = m.drives().Directory(char('A' + m.drives().current()));
  std::string error;
  if (!directory) return;
  // Each measurement starts its rows with the heading: the times start at 0 again.
  const std::string path = *directory + "/RUNDOWN.CSV";
  bool ok = g_battery_log_headed || AppendBatteryHeading(path, &error);
  g_battery_log_headed = true;
  ok = ok && AppendBatteryLine(path, FormatElapsed(hundredths, ':', '.'), *battery, &error);
  if (!ok && g_battery_log_problem.empty()) g_battery_log_problem = error;
}

FarProc GetVector(uint8_t n) {
  Regs r;
  r.set_ah(0x35);
  r.set_al(n);
  Machine::Current().Int(0x21, r);
  return FarProc{r.bx, r.es};
}

// As the hardware calls an interrupt handler: flags pushed, interrupts off, far call;
// its iret puts the flags back.
void CallSavedKeyboardHandler() {
  Machine& m = Machine::Current();
  const bool enabled = m.InterruptsEnabled();
  m.DisableInterrupts();
  Regs r;
  if (!m.code().FarCall<InterruptHandler>(D().SavedKeyboard, r))
    m.code().FarCall<InterruptHandler>(Machine::BuiltinVector(0x09), r);
  if (enabled) m.EnableInterrupts();
}

Regs KeyboardService(uint8_t function) {
  Regs r;
  r.set_ah(function);
  Machine::Current().Int(0x16, r);
  return r;
}

// The "minute" of the DOS time the wait looks at.
uint32_t CurrentMinute(uint32_t minute_seconds) {
  Regs r;
  r.ax = 0x2C00;
  Machine::Current().Int(0x21, r);
  // With 60-second minutes, 10:02:30 is 36150 seconds and gives 602.
  return (r.ch() * 3600u + r.cl() * 60u + r.dh()) / minute_seconds;
}

// The prompt's answer: true for yes.
bool AskToQuit() {
  RundownData& d = D();
  ShowPrompt();
  for (;;) {
    // Waits for a key, so no cycle runs while the prompt is open; keys other than Esc and the two
    // letters are ignored.
    const Regs key = KeyboardService(0x00);
    if (key.ax == Keyboard::kEsc) return false;
    const char c = char(key.al());
    if (c == d.Yes || c == d.yep[0]) return true;
    if (c == d.No || c == d.nope[0]) return false;
  }
}

// True when the user asked to quit.
bool CheckKeyboard() {
  // Function 01h only looks, with the zero flag set when no key is waiting; function 00h then
  // removes the key without blocking.
  while (!KeyboardService(0x01).zero()) {
    if (KeyboardService(0x00).ax != Keyboard::kEsc) continue;
    if (AskToQuit()) return true;
    // The prompt covered the box's middle line, so the box is drawn again, with the time as it is
    // now.
    FormatTime();
    DrawBox();
  }
  return false;
}

}  // namespace

int RundownMain(const RundownOptions& options, RundownEnd* end) {
  if (end) *end = RundownEnd::kNotStarted;
  StringObject vantor;
  if (!vantor.valid() || !vantor->Init(0, options.language_file.c_str())) {
    std::fputs("Error initializing international support.\n", stderr);
    return 1;
  }
  StringObject tests;
  if (!tests.valid() || !tests->LoadModule(vantor.far(), int16_t(kLanguageModule))) return 2;
  RundownData& d = D();
  d.ils.ilsVantorP = vantor.far();
  d.ils.ilsTestsP = tests.far();

  PrintHost(GetStringText(Id(1)));
  std::fputs("\n\n", stdout);
  PrintHost(GetStringText(StringId(0, 3)));
  std::fflush(stdout);

  CopyTexts();
  TakeSeparators();
  d.filemsgl = uint16_t(std::strlen(d.BoxLeft));
  std::strcpy(d.CrLf, "\r\n");
  std::strcpy(d.FileName, "RUNDOWN.000");
  d.FileNumber = 1;

  if (options.on_measurement) options.on_measurement(true);
  const RundownEnd how = Start(options);
  if (options.on_measurement) options.on_measurement(false);
  if (end) *end = how;
  // The two string objects end with this function, so the globals must not go on pointing at them.
  d.ils.ilsVantorP = d.ils.ilsTestsP = FarPtr{};
  // A write failure returns this code as well; *end tells it from a confirmed quit.
  return kExitCode;
}

RundownEnd Start(const RundownOptions& options) {
  RundownData& d = D();
  const uint32_t minute_seconds = options.minute_seconds ? options.minute_seconds : 60;
  HookTimer();
  d.DisplayPage = ActivePage();
  SetCursor(0, 37, 0);
  d.SavedKeyboard = GetVector(0x09);
  RundownEnd how = RundownEnd::kConfirmed;
  g_battery_log_headed = false;
  for (bool quit = false; !quit;) {
    for (int i = 0; i < 5; ++i) FillScreen();
    const uint64_t elapsed = FormatTime();
    NextFileName();
    if (!WriteResultFile()) {
      how = RundownEnd::kWriteError;
      break;
    }
    LogBattery(options, elapsed);
    DrawBox();
    CallSavedKeyboardHandler();
    const uint32_t minute = CurrentMinute(minute_seconds);
    while (!(quit = CheckKeyboard()) && CurrentMinute(minute_seconds) == minute) rt::Delay(kPollMs);
  }
  ClearScreen();
  UnhookTimer();
  if (how == RundownEnd::kWriteError) Print(d.Error);
  return how;
}

std::string BatteryLogProblem() { return g_battery_log_problem; }

}  // namespace vt::rundown
