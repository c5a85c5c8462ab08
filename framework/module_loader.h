#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/module_contract.h"

namespace vt {

// The shell's loader: opens a module's shared object, allocates a block for its image
// from the MCB chain (one paragraph of code segment, then the data segment), has the
// image laid out with its segments fixed up, finds "VtSig" by scanning the image and
// reads funcaddr. Nothing of the module runs until the shell far-calls funcaddr.
class LoadedModule {
 public:
  static std::unique_ptr<LoadedModule> Load(const std::string& path, std::string* error);
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  const ModuleImage& image() const { return *image_; }
  FarProc funcaddr() const { return funcaddr_; }
  uint16_t code_segment() const { return code_segment_; }
  uint16_t data_segment() const { return uint16_t(code_segment_ + 1); }
  std::vector<CatalogEntry> Catalog() const;

  // Where a module's shared object is: <dir>/<GROUP>.so.
  static std::string PathFor(const std::string& directory, const std::string& group);

 private:
  LoadedModule() = default;
  void* handle_ = nullptr;
  const ModuleImage* image_ = nullptr;
  uint16_t code_segment_ = 0;
  FarProc funcaddr_{};
};

}  // namespace vt
