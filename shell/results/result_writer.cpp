#include "shell/results/result_writer.h"

#include <filesystem>

#include "shell/results/atomic_file.h"

namespace vt {

WriteFailure ResultWriter::Prepare(const std::string& results_dir, bool make_directory) const {
  std::error_code ec;
  if (make_directory) std::filesystem::create_directories(results_dir, ec);
  if (ec) return {results_dir, ec.message()};
  if (const std::string reason = AtomicFile::CheckWritable(results_dir + "/.new-result"); !reason.empty())
    return {results_dir + "/", reason};
  for (const auto& p : paths_) {
    const std::string reason = AtomicFile::CheckWritable(p);
    if (!reason.empty()) return {p, reason};
  }
  return {};
}

WriteFailure ResultWriter::Save(const std::string& text, bool last) const {
  for (const auto& p : paths_) {
    // The process's own output takes the result once: it is no file to rewrite.
    if (!last && AtomicFile::OwnOutputOf(p) >= 0) continue;
    const std::string reason = AtomicFile::Write(p, text);
    if (!reason.empty()) return {p, reason};
  }
  return {};
}

}  // namespace vt
