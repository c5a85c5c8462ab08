#include "framework/module_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "framework/standalone.h"
#include "platform/machine.h"

namespace vt {

std::string LoadedModule::PathFor(const std::string& directory, const std::string& group) {
  return directory + "/" + group + ".so";
}

std::unique_ptr<LoadedModule> LoadedModule::Load(const std::string& path, std::string* error) {
  std::unique_ptr<LoadedModule> m(new LoadedModule);
  m->handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m->handle_) {
    *error = "cannot load module " + path + ": " + dlerror();
    return nullptr;
  }
  auto* image_fn = reinterpret_cast<ModuleImageFn*>(dlsym(m->handle_, kModuleImageSymbol));
  if (!image_fn || !(m->image_ = image_fn()) || m->image_->abi != ModuleImage::kAbi) {
    *error = path + " is not a test module";
    return nullptr;
  }
  Machine& machine = Machine::Current();
  const uint16_t paragraphs = uint16_t(1 + (m->image_->data_size + 15u) / 16u);
  const auto block = machine.mcb().Allocate(paragraphs, machine.psp());
  if (block.error != McbChain::kOk) {
    *error = "not enough memory to load " + path;
    return nullptr;
  }
  m->code_segment_ = block.value;
  uint8_t* bytes = machine.memory().Span(FarPtr{0, block.value}, uint32_t(paragraphs) * 16);
  std::memset(bytes, 0, uint32_t(paragraphs) * 16);
  machine.code().AddSegment(m->code_segment_);
  FarProc entry;
  {
    CodeTable::SegmentScope scope(machine.code(), m->code_segment_);
    entry = machine.code().FarOf<MsgSendFn>(m->image_->entry);
  }
  LayOutImage(*m->image_, ImageFixups{m->data_segment(), m->code_segment_, entry});

  // The signature occurs once; funcaddr follows it.
  const uint32_t size = uint32_t(paragraphs) * 16;
  const uint8_t* found = std::search(bytes, bytes + size, kSignature, kSignature + sizeof kSignature);
  if (found + sizeof(HeaderBlock) > bytes + size) {
    *error = path + ": no \"VtSig\" header block in the image";
    return nullptr;
  }
  std::memcpy(&m->funcaddr_, found + sizeof kSignature, sizeof(FarProc));
  if (!machine.code().Resolve<MsgSendFn>(m->funcaddr_)) {
    *error = path + ": funcaddr does not lead to the module's entry";
    return nullptr;
  }
  return m;
}

LoadedModule::~LoadedModule() {
  if (code_segment_ && Machine::Exists()) {
    Machine& machine = Machine::Current();
    machine.code().RemoveSegment(code_segment_);
    machine.mcb().Free(code_segment_);
  }
  if (handle_) dlclose(handle_);
}

std::vector<CatalogEntry> LoadedModule::Catalog() const {
  std::vector<CatalogEntry> entries(512);
  const uint8_t* data = Machine::Current().memory().Span(FarPtr{0, data_segment()}, image_->data_size);
  entries.resize(image_->catalog(data, entries.data(), uint16_t(entries.size())));
  return entries;
}

}  // namespace vt
