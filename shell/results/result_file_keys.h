#pragma once
// The names of the result file's fields (docs/result-file.schema.json): the one list the
// writer, the check of a file read back and its readers share.

namespace vt::result_key {

// The document's parts.
inline constexpr char kMetadata[] = "metadata";
inline constexpr char kResults[] = "results";  // the items
inline constexpr char kTests[] = "tests";
inline constexpr char kSummary[] = "summary";  // each item's statistics over the runs

// The metadata: the machine, the mode, the build and the host.
inline constexpr char kFormatVersion[] = "format_version";
inline constexpr char kProfile[] = "profile";
inline constexpr char kProfileToml[] = "profile_toml";
inline constexpr char kMode[] = "mode";
inline constexpr char kVersions[] = "versions";
inline constexpr char kBuild[] = "build";
inline constexpr char kVersion[] = "version";
inline constexpr char kCommit[] = "commit";
inline constexpr char kHost[] = "host";
inline constexpr char kRuns[] = "runs";
inline constexpr char kStart[] = "start";
inline constexpr char kDate[] = "date";
inline constexpr char kEnd[] = "end";
inline constexpr char kComplete[] = "complete";
inline constexpr char kCommandLineErrors[] = "command_line_errors";

// The host's facts that the tables read back.
inline constexpr char kHostName[] = "name";
inline constexpr char kHostProcessor[] = "processor";
inline constexpr char kHostCores[] = "cores";
inline constexpr char kHostMemoryKb[] = "memory_kb";
inline constexpr char kHostKernel[] = "kernel";

// An item (and, with kId, a test); kRun and kGroup also name a test's run and group.
inline constexpr char kTest[] = "test";
inline constexpr char kId[] = "id";
inline constexpr char kName[] = "name";
inline constexpr char kUnit[] = "unit";
inline constexpr char kUnitString[] = "unit_string";
inline constexpr char kDivisor[] = "divisor";
inline constexpr char kInterim[] = "interim";
inline constexpr char kValue[] = "value";
inline constexpr char kPlainValue[] = "plain_value";
inline constexpr char kPlainUnit[] = "plain_unit";
inline constexpr char kNote[] = "note";
inline constexpr char kBasis[] = "basis";
inline constexpr char kBasisCounts[] = "counts";
inline constexpr char kBasisClock[] = "clock";
inline constexpr char kBasisResolution[] = "resolution_s";
inline constexpr char kCoarse[] = "coarse";
inline constexpr char kMeasured[] = "measured";
inline constexpr char kNoFigure[] = "no_figure";
inline constexpr char kEmulated[] = "emulated";
inline constexpr char kInjectedFaults[] = "injected_faults";
inline constexpr char kOnMemory[] = "on_memory";
inline constexpr char kRun[] = "run";
inline constexpr char kGroup[] = "group";

// A test.
inline constexpr char kOutcome[] = "outcome";
inline constexpr char kSucceeded[] = "succeeded";
inline constexpr char kCancelled[] = "cancelled";
inline constexpr char kError[] = "error";
inline constexpr char kFaults[] = "faults";
inline constexpr char kErrors[] = "errors";
inline constexpr char kLastStatus[] = "last_status";
inline constexpr char kReason[] = "reason";
inline constexpr char kDuration[] = "duration_s";

// An item's summary.
inline constexpr char kMean[] = "mean";
inline constexpr char kMin[] = "min";
inline constexpr char kMax[] = "max";
inline constexpr char kRsdPercent[] = "rsd_percent";

}  // namespace vt::result_key
