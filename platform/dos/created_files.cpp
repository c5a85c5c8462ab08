#include "platform/dos/created_files.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace vt::created_files {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_paths;

}  // namespace

void Note(const std::string& host_path) {
  std::lock_guard lock(g_mutex);
  if (std::find(g_paths.begin(), g_paths.end(), host_path) == g_paths.end()) g_paths.push_back(host_path);
}

void Forget(const std::string& host_path) {
  std::lock_guard lock(g_mutex);
  g_paths.erase(std::remove(g_paths.begin(), g_paths.end(), host_path), g_paths.end());
}

void Clear() {
  std::lock_guard lock(g_mutex);
  g_paths.clear();
}

void RemoveNow() {
  std::lock_guard lock(g_mutex);
  for (const auto& p : g_paths) ::unlink(p.c_str());
  g_paths.clear();
}

}  // namespace vt::created_files
