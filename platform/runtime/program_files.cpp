/*
 * Locates the suite's directories by matching the tail of the executable's directory against the
 * configured install paths, and falls back to the executable's directory when neither fits.
 */
#include "platform/runtime/program_files.h"

#include <filesystem>

namespace vt {
namespace fs = std::filesystem;

namespace {

// The install directories below the prefix, as the build installs them.
constexpr const char kBinDir[] = VT_INSTALL_BINDIR;
constexpr const char kLibDir[] = VT_INSTALL_PKGLIBDIR;
constexpr const char kDataDir[] = VT_INSTALL_PKGDATADIR;

// The prefix when `dir` is PREFIX/`below`.
bool PrefixOf(const fs::path& dir, const fs::path& below, fs::path* prefix) {
  // Whole components are compared from the end: /opt/x/bin against bin leaves /opt/x as the
  // prefix, while /opt/sbin does not match.
  auto d = dir.end();
  for (auto b = below.end(); b != below.begin();) {
    if (d == dir.begin() || *--d != *--b) return false;
  }
  fs::path p;
  for (auto it = dir.begin(); it != d; ++it) p /= *it;
  *prefix = p;
  return true;
}

}  // namespace

ProgramFiles ProgramFiles::Around(const std::string& exe_dir) {
  fs::path dir = fs::path(exe_dir).lexically_normal();
  // A trailing slash leaves an empty last component, which would spoil the comparison from the
  // end.
  if (!dir.has_filename()) dir = dir.parent_path();
  fs::path prefix;
  std::error_code ec;
  if ((PrefixOf(dir, kBinDir, &prefix) && fs::is_directory(prefix / kLibDir, ec)) ||
      PrefixOf(dir, kLibDir, &prefix))
    return {(prefix / kLibDir).string(), (prefix / kDataDir).string()};
  return {exe_dir, exe_dir};
}

const ProgramFiles& ProgramFiles::OfThisProcess() {
  static const ProgramFiles files = [] {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the current directory stands in for the executable's.
    return Around(ec ? "." : exe.parent_path().string());
  }();
  return files;
}

}  // namespace vt
