// PIXELS on every display adapter of the profiles and on processors without 32-bit
// moves: a test the machine cannot run says why and reports nothing; the copies on a
// quick run with a slow virtual clock report their values above 2^32 whole.
#include <gtest/gtest.h>

#include "tests/support/module_harness.h"

namespace vt {
namespace {

class PixelsApplicability : public testing_support::ModuleHarness {
 protected:
  void Start(DisplayAdapter display, const char* processor = "80486") {
    MachineProfile p;
    p.virtual_clock = true;
    p.start_time = "10:00:00";
    p.display = display;
    p.processor = processor;
    ModuleHarness::Start(p, "PIXELS");
    machine().SetVirtualStepPerRead(MachineClock::kCountsPerTick);
    shell_->RunTest("KORVA PIXELS000").outcome;  // the strings exchange only
    shell_->ClearTranscript();
  }
};

TEST_F(PixelsApplicability, AbsentModesAndProcessorsAreNotApplicableWithTheirReason) {
  const char* const kNo10h = "The display adapter has no graphics mode 10h";
  const char* const kNo0Fh = "The display adapter has no graphics mode Fh";
  const char* const k386 = "32-bit moves need an 80386 or later processor";
  const struct {
    DisplayAdapter display;
    const char* processor;
    const char* test;
    const char* reason;  // nullptr: a figure
  } cases[] = {
      {DisplayAdapter::kVga, "80486", "KORVA PIXELS003", nullptr},
      {DisplayAdapter::kEga, "80386", "KORVA PIXELS009", nullptr},
      {DisplayAdapter::kCga, "80486", "KORVA PIXELS001", kNo10h},
      {DisplayAdapter::kCga, "80486", "KORVA PIXELS004", kNo10h},
      {DisplayAdapter::kInColor, "80486", "KORVA PIXELS002", kNo10h},
      {DisplayAdapter::kMonochrome, "80486", "KORVA PIXELS006", kNo0Fh},
      {DisplayAdapter::kHercules, "80486", "KORVA PIXELS001", kNo0Fh},
      {DisplayAdapter::kHerculesPlus, "80486", "KORVA PIXELS008", kNo0Fh},
      {DisplayAdapter::kVga, "80286", "KORVA PIXELS002", nullptr},
      {DisplayAdapter::kVga, "80286", "KORVA PIXELS003", k386},
      {DisplayAdapter::kVga, "80286", "KORVA PIXELS005", k386},
      {DisplayAdapter::kVga, "8088", "KORVA PIXELS007", k386},
      {DisplayAdapter::kVga, "8088", "KORVA PIXELS009", k386},
      {DisplayAdapter::kVga, "8088", "KORVA PIXELS008", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.test) + " on " + c.processor + " display " + std::to_string(int(c.display)));
    TearDown();
    Start(c.display, c.processor);
    ExpectAppliesUnlessFor(c.test, c.reason);
  }
}

TEST_F(PixelsApplicability, CopyRatesAbove32BitsAreReportedWhole) {
  // One tick on a quick run is 5 hundredths; at two timer counts per clock read the
  // loop copies 32767 strips in it: floor(76800 x 10 / 5) x 32767 = 5033011200, above
  // 2^32 and carried whole.
  Start(DisplayAdapter::kVga);
  machine().set_quick_factor(182);
  machine().SetVirtualStepPerRead(2);
  for (const char* test : {"KORVA PIXELS008", "KORVA PIXELS009"}) {
    shell_->ClearTranscript();
    shell_->RunTest(test);
    EXPECT_EQ(ResultText(), std::string(test) + " 5033011200");
  }
}

}  // namespace
}  // namespace vt
