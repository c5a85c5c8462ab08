#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vt::rt {

// Remarks about the results a module is about to report, for the shell and its result
// file. The module and the shell run in one process and share the platform, so these
// need no message of their own.

// A remark about a result (for example that a timed loop took no measurable time, so
// the value is 0).
void NoteResult(const std::string& item_id, const std::string& note);
// The note made for an item, removed; "" when there is none.
std::string TakeResultNote(const std::string& item_id);

// The value about to be reported for an item stands for nothing measured (an address
// range that is not computed, say); `reason` says why.
void NoteNoFigure(const std::string& item_id, const std::string& reason);
// The reason noted for an item, removed; "" when there is none.
std::string TakeNoFigure(const std::string& item_id);

// The figure was taken on the run time's software emulation of the coprocessor where
// the test means the coprocessor (the machine has none); `text` says so.
void NoteEmulation(const std::string& item_id, const std::string& text);
// The text noted for an item, removed; "" when there is none.
std::string TakeEmulation(const std::string& item_id);

// What a figure rests on: how many counts of which clock its timed interval took.
struct ResultBasis {
  uint64_t counts = 0;
  std::string clock;         // "tick" (BIOS timer tick) or "timer count" (interval timer)
  double count_seconds = 0;  // one count of that clock, in seconds: the resolution
};
void NoteResultBasis(const std::string& item_id, const ResultBasis& basis);
// The basis noted for an item, removed.
std::optional<ResultBasis> TakeResultBasis(const std::string& item_id);

// The running test does not apply to this machine: hardware it needs is absent. `reason`
// is the text the module showed (or would show) for it.
void NoteNotApplicable(const std::string& reason);
// The reason noted since the last call, removed; "" when none.
std::string TakeNotApplicable();

// The host failed under a service the module called (a disk image that cannot be read):
// what and why, with the host's error text, for the shell to show with the module's
// error, which carries only the service's status.
void NoteHostError(const std::string& text);
// The host error noted since the last call, removed; "" when none.
std::string TakeHostError();

}  // namespace vt::rt
