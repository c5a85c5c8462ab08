#pragma once
#include <string>

namespace vt::created_files {

// Files a program made on the host through DOS create (3Ch) that had not been there,
// and that it has not deleted since the last Clear. A shell ended by a signal removes
// them, as it removes the scratch directory: the test that made them never cleans up.
void Note(const std::string& host_path);
void Forget(const std::string& host_path);
// A new test starts: the files of the tests before stay.
void Clear();
// Removes the files noted since the last Clear.
void RemoveNow();

}  // namespace vt::created_files
