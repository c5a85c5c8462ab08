#pragma once
#include <cstdint>
#include <string>

#include "platform/runtime/format.h"
#include "shell/texts/shell_strings.h"

namespace vt {

// Numbers of the shell's own texts in module 0 of the language file.
namespace text {
enum : uint16_t {
  kTest = 8,
  kResult = 9,
  kUnit = 10,
  kValue = 11,
  kResults = 13,
  kError = 14,
  kWarning = 15,
  kYes = 17,
  kNo = 18,
  kTestCancelled = 21,       // %s: test id
  kTestWithoutResult = 22,   // %s: test id
  kAllTestsSucceeded = 23,
  kSomeTestsSucceeded = 24,  // %d of %d
  kUnknownTest = 27,         // %s: test id
  kLanguageModuleMissing = 28,  // %d: language module
  kBlockNotLent = 30,
  kBlockStillLent = 31,
  kCancelTheTest = 34,
  kQuickRun = 37,
  kFullRun = 38,
  kMachineProfile = 39,
  kProcessor = 40,
  kCoprocessor = 41,
  kExtendedMemory = 42,
  kDisplayAdapter = 43,
  kDate = 44,
  kModules = 47,
  kQuick = 49,
  kResultsWritten = 50,  // %s: file
  kKbPerSecond = 56,
  kMbPerSecond = 57,
  kMilliseconds = 58,
  kPerSecond = 59,
  kKb = 64,
  kMemory = 66,
  kTestOfTests = 75,        // %d of %d
  kElapsed = 76,            // %s: h:mm:ss
  kTimeLeft = 77,           // %s: h:mm:ss
  kTimeLeftUnknown = 78,
  kInterim = 79,
  kName = 80,
  kMean = 81,
  kMinimum = 82,
  kMaximum = 83,
  kSpread = 84,
  kRatio = 85,
  kFlagLegend = 86,
  kModuleFault = 87,        // %s: what went wrong
  kCannotWriteResults = 88, // %s file, %s reason
  kRunOfRuns = 89,          // %d of %d
  kPixelsPerSecond = 90,
  kCharactersPerSecond = 91,
  kNoSavedResults = 92,     // %s: directory
  kProfile = 93,
  kMode = 94,
  kFile = 96,
  kDialogHint = 97,
  kTestDone = 98,           // %s test id, %s h:mm:ss
  kReportWritten = 99,      // %s: file
  kComparisonTitle = 100,
  kNotAResultFile = 101,    // %s file, %s reason
  kTestEndedWithError = 102,  // %s: test id
  kTestModuleFault = 103,     // %s: test id
  kTestsWithoutResults = 104, // %s: test ids
  kRuns = 105,
  kStarted = 106,
  kHost = 107,
  kRaw = 108,
  kTestNotApplicable = 109,   // %s test id, %s reason
  kTestReserved = 110,        // %s: test id
  kAllApplicableSucceeded = 111,
  kNotApplicableTests = 112,  // %s: test ids
  kReservedTests = 113,       // %s: test ids
  kCoarseTicks = 114,         // %s count, %s one tick
  kCoarseCounts = 115,        // %s count, %s one timer count
  kNoMeasurement = 116,
  kUnderInjectedFaults = 117, // %s: fault kinds
  kMeasuredOnMemory = 118,    // %s: file system
  kNoFigure = 119,
  kLeftOutOfRatios = 120,
  kCoarseLegend = 121,
  kResultFileLeftOut = 122,    // %s file, %s reason
  kCommandLineError = 123,     // %s: what is wrong
  kReportOverResults = 124,    // %s: file
  kCannotWriteScreens = 125,   // %s directory, %s reason
  kCannotWriteScreen = 126,    // %s file and reason
  kSettingWithoutDialog = 127,  // %s: NAME=VALUE
  kSettingMatchesNoField = 128, // %s NAME=VALUE, %s the fields shown
  kXms = 129,
  kRamDisk = 130,
  kDos = 131,
  kDescription = 132,
  kRatioTo = 133,           // %s: the base host
  kBarAxis = 134,           // %s: units
  kNotApplicableCell = 135,
  kCancelledCell = 136,
  kFailedCell = 137,
  kSoftwareEmulation = 138,
  kNoResultFilesIn = 139,   // %s: folder
  kHostFlagLegend = 140,    // %s: the base host
  kBarLegend = 141,         // %s: the base host
  kDotsLegend = 142,
  kColourLegend = 143,      // %s, %s: the base host
  kExpectedDuration = 144,  // %s: h:mm:ss
  kVirtualClockDuration = 145,  // %s step in microseconds, %s h:mm:ss, %s clock steps
  kMinimumTime = 146,       // %s: h:mm:ss
  kInfoModule = 147,
  kInfoMeasures = 148,
  kInfoUnit = 149,
  kInfoDuration = 150,
  kInfoNeeds = 151,
  kNoMinimumTime = 152,
  kMinimumAndQuick = 153,   // %s, %s: h:mm:ss
  kStreamMeasures = 154,    // then what each group measures and needs, in pairs
  kNotAReleaseBuild = 166,  // %s: the build
  kExpectedAtLeast = 167,   // %s h:mm:ss, %s the tests without a time
  kTestMeasuredNothing = 168,  // %s test, %s why
  kNoCountOfItsClock = 169,
  kProducedCount = 170,        // %d, and so on for each outcome
  kNotApplicableCount = 171,
  kReservedCount = 172,
  kFailedCount = 173,
  kCancelledCount = 174,
  kOutcomes = 175,
  kBytesPerSecondStem = 176,   // the units that take an SI prefix
  kSecondsStem = 177,
  kSiPrefixes = 178,           // 10^-9 .. 10^-3, 10^3 .. 10^24, blank-separated
  kPeriodClockDuration = 179,  // %s h:mm:ss
  kPeriodMachine = 180,        // %s processor, %s MHz, %s cost model version
  kPeriodClockFigures = 181,   // %s: kPeriodMachine
  kPeriodClockFile = 182,      // %s: kPeriodMachine
  kMixedClocks = 183,          // %s: the files on the period clock
  kClock = 184,
  kRealClock = 185,
  kVirtualClock = 186,
  kPeriodClockAt = 187,        // %s: MHz
};
}  // namespace text

// The shell's texts in the language of the loaded file, as UTF-8. Without strings (the
// engine's tests) a text reads "0:n". Formats come from the file, so they are filled
// with the checked formatter; one that does not fit its arguments shows as it stands.
class ShellTexts {
 public:
  explicit ShellTexts(TextSource* strings) : strings_(strings) {}
  std::string Get(uint16_t number) const;
  // The formatter cuts at its capacity: a text that filled it is made again in one twice
  // as large (a long list of test ids).
  template <class... A>
  std::string Say(uint16_t number, A... args) const {
    const std::string format = Get(number);
    std::string out(512, '\0');
    for (;;) {
      const int n = rt::FormatOrPlain(out.data(), out.size(), format.c_str(), args...);
      if (n < 0 || size_t(n) + 1 < out.size()) {
        out.resize(n < 0 ? 0 : size_t(n));
        return out;
      }
      out.resize(out.size() * 2);
    }
  }

 private:
  TextSource* strings_;
};

}  // namespace vt
