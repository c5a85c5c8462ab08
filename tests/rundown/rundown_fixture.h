#pragma once
// rundown on a virtual-clock machine whose drive C: is a scratch directory, with its
// DOS calls watched on their way: the result files as they are closed, the texts it
// prints, and a place to answer a call in DOS's stead.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios/bios_timer.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/video_system.h"
#include "platform/runtime/program.h"
#include "rundown/rundown.h"

namespace vt::rundown {

// A keystroke of a letter (rundown looks at the character only).
inline uint16_t Key(char c) { return uint16_t(0x1000 | uint8_t(c)); }

class RundownTest : public testing::Test {
 protected:
  struct ClosedFile {
    std::string name;
    std::string content;
  };

  void SetUp() override {
    char pattern[] = "/tmp/rundown-test-XXXXXX";
    dir_ = mkdtemp(pattern);
    MachineProfile p;
    p.virtual_clock = true;
    p.start_time = "12:00:01";
    p.drives = {DriveSpec{'C', dir_}};
    program_ = std::make_unique<rt::ProgramContext>(sizeof(RundownData), Machine::Create(p));
    active_ = this;
    Machine& m = machine();
    CodeTable::SegmentScope code(m.code(), m.psp());
    m.SetVector(0x21, m.code().FarOf<InterruptHandler>(DosHandler));
    options_.language_file = VT_LANGUAGE_FILE;
    options_.power_supply = dir_ + "/no-power-supply";
  }
  void TearDown() override {
    program_.reset();
    active_ = nullptr;
    std::filesystem::remove_all(dir_);
  }

  Machine& machine() { return program_->machine(); }
  RundownData& data() { return machine().memory().at<RundownData>(FarPtr{0, program_->data_segment()}); }
  void Press(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) machine().keyboard().Press(k);
  }
  int Run() { return RundownMain(options_, &end_); }
  // Ticks counted by rundown's timer handler.
  uint32_t CountedTicks() { return machine().memory().Read<uint32_t>(uint32_t(program_->code_segment()) * 16); }
  std::string File(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Row r of the text screen, characters only.
  std::string ScreenRow(int row) {
    TextSnapshot s;
    machine().video().SnapshotText(&s);
    std::string text;
    for (int c = 0; c < s.columns; ++c) text += char(s.cells[size_t(row) * s.columns + c] & 0xFF);
    return text;
  }
  size_t Printed(const std::string& text) const {
    size_t n = 0;
    for (const auto& p : prints_) n += p == text;
    return n;
  }

  std::string dir_;
  std::unique_ptr<rt::ProgramContext> program_;
  RundownOptions options_;
  RundownEnd end_ = RundownEnd::kNotStarted;
  std::vector<ClosedFile> closed_;
  std::vector<std::string> prints_;  // DOS 09h texts, without the "$"
  // After the n-th result file (1-based) is closed.
  std::function<void(size_t n)> after_close;
  // After DOS printed a text (09h).
  std::function<void(const std::string& text)> after_print;
  // Called before DOS; true when it answered the call itself.
  std::function<bool(Regs&)> instead_of_dos;

 private:
  static std::string Text(Machine& m, FarPtr p, char end) {
    std::string s;
    for (uint32_t a = m.memory().Linear(p); m.memory().Read<char>(a) != end; ++a) s += m.memory().Read<char>(a);
    return s;
  }
  static void DosHandler(Regs& r) {
    RundownTest& t = *active_;
    Machine& m = t.machine();
    const uint8_t function = r.ah();
    if (function == 0x3C) t.creating_ = Text(m, FarPtr{r.dx, r.ds}, 0);
    if (function == 0x09) t.prints_.push_back(Text(m, FarPtr{r.dx, r.ds}, '$'));
    // A run that never ends (its clock or its keyboard broken) fails instead of hanging.
    if (function == 0x2C && !t.overdue_ && m.clock().PitCounts() > kLongestRun) {
      t.overdue_ = true;
      ADD_FAILURE() << "still running after an hour of machine time";
      t.Press({Keyboard::kEsc, Key(t.data().yep[0])});
    }
    if (t.instead_of_dos && t.instead_of_dos(r)) return;
    m.code().FarCall<InterruptHandler>(Machine::BuiltinVector(0x21), r);
    if (function == 0x09 && t.after_print) t.after_print(t.prints_.back());
    if (function == 0x3E && !r.carry()) {
      t.closed_.push_back({t.creating_, t.File(t.creating_)});
      if (t.after_close) t.after_close(t.closed_.size());
    }
  }

  static constexpr uint64_t kLongestRun = uint64_t(MachineClock::kPitHz) * 3600;
  static inline RundownTest* active_ = nullptr;
  bool overdue_ = false;
  std::string creating_;
};

}  // namespace vt::rundown
