#pragma once
#include <string>

namespace vt::rt {

// A remark about a result that a module is about to report, for the result file (for
// example that a timed loop took no measurable time, so the value is 0). The module
// and the shell run in one process and share the platform, so the note needs no
// message of its own.
void NoteResult(const std::string& item_id, const std::string& note);
// The note made for an item, removed; "" when there is none.
std::string TakeResultNote(const std::string& item_id);

}  // namespace vt::rt
