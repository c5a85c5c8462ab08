#include "platform/memory/machine_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/memory/shared_machine_state.h"

namespace vt {

static_assert(sizeof(SharedMachineState) <= MachineMemory::kProfileTextOffset);
namespace {

[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}


uint32_t GuestSize(uint32_t extended_bytes) {
  return MachineMemory::kHmaEnd + std::min(extended_bytes, MachineMemory::kMaxExtended);
}

int CreateMapping(uint32_t guest_size) {
  int fd = memfd_create("vt-machine", 0);
  if (fd < 0) ThrowErrno("memfd_create");
  const off_t bytes = off_t(guest_size) + MachineMemory::kStatePage;
  if (ftruncate(fd, bytes) != 0) {
    const int code = errno;
    close(fd);
    // SIGXFSZ is ignored (rt::SettleProcessStart): a file size limit below the memory is EFBIG.
    if (code == EFBIG)
      throw std::runtime_error("the machine's memory of " + std::to_string(bytes) +
                               " bytes is larger than the file size limit (ulimit -f)");
    errno = code;
    ThrowErrno("ftruncate");
  }
  return fd;
}

}  // namespace

MachineMemory::MachineMemory(uint32_t extended_bytes)
    : MachineMemory(CreateMapping(GuestSize(extended_bytes)), GuestSize(extended_bytes), true) {}

MachineMemory::MachineMemory(int fd, uint32_t size, bool creator) : fd_(fd), size_(size) {
  void* p = mmap(nullptr, size_t(size) + kStatePage, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    close(fd);
    ThrowErrno("mmap");
  }
  base_ = static_cast<uint8_t*>(p);
  state_ = reinterpret_cast<SharedMachineState*>(base_ + size_);
  if (creator) {
    new (state_) SharedMachineState{};
    state_->magic = SharedMachineState::kMagic;
    state_->guest_size = size_;
    state_->quick_factor = 1;
  }
}

MachineMemory MachineMemory::Attach(int fd) {
  SharedMachineState probe;
  if (pread(fd, &probe, sizeof probe, 0) < 0) ThrowErrno("pread");
  off_t total = lseek(fd, 0, SEEK_END);
  if (total < off_t(kHmaEnd + kStatePage)) throw std::runtime_error("not a machine descriptor");
  uint32_t size = uint32_t(total - kStatePage);
  MachineMemory memory(fd, size, false);
  if (memory.state().magic != SharedMachineState::kMagic || memory.state().guest_size != size)
    throw std::runtime_error("not a machine descriptor");
  return memory;
}

MachineMemory::MachineMemory(MachineMemory&& other) noexcept
    : fd_(other.fd_), size_(other.size_), base_(other.base_), state_(other.state_) {
  other.fd_ = -1;
  other.base_ = nullptr;
  other.state_ = nullptr;
}

MachineMemory::~MachineMemory() {
  if (base_) munmap(base_, size_t(size_) + kStatePage);
  if (fd_ >= 0) close(fd_);
}

std::string MachineMemory::ProfileText() const {
  const char* text = reinterpret_cast<const char*>(base_ + size_ + kProfileTextOffset);
  return std::string(text, strnlen(text, kStatePage - kProfileTextOffset - 1));
}

void MachineMemory::SetProfileText(const std::string& text) {
  if (text.size() >= kStatePage - kProfileTextOffset)
    throw std::length_error("the machine profile's settings take " + std::to_string(text.size()) +
                            " bytes, more than the " + std::to_string(kStatePage - kProfileTextOffset - 1) +
                            " a machine holds");
  char* dst = reinterpret_cast<char*>(base_ + size_ + kProfileTextOffset);
  std::memcpy(dst, text.c_str(), text.size() + 1);
}

void MachineMemory::WrapAtOneMiB() {
  constexpr size_t kAlias = kHmaEnd - kOneMiB;
  if (mmap(base_ + kOneMiB, kAlias, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd_, 0) == MAP_FAILED)
    ThrowErrno("mmap");
}

bool MachineMemory::a20() const { return A20Enabled(); }
void MachineMemory::SetA20(bool enabled) { state_->a20.store(enabled ? 1 : 0); }

const char* MachineMemory::CString(FarPtr p, uint32_t max_length) const {
  const uint32_t start = Linear(p);
  Check(start, 1);
  const uint32_t limit = std::min<uint32_t>(size_ - start, max_length + 1);
  const void* nul = std::memchr(base_ + start, 0, limit);
  if (!nul) throw MemoryFault(start, limit);
  return reinterpret_cast<const char*>(base_ + start);
}

uint32_t MachineMemory::LinearOf(const void* host) const {
  const auto* p = static_cast<const uint8_t*>(host);
  if (p < base_ || p >= base_ + size_) throw MemoryFault(0xFFFFFFFF, 0);
  return uint32_t(p - base_);
}

FarPtr MachineMemory::FarOf(const void* host) const {
  const uint32_t linear = LinearOf(host);
  if (linear >= kOneMiB) {
    // HMA: segment FFFFh.
    if (linear >= kHmaEnd - 16) throw MemoryFault(linear, 0);
    return FarPtr{uint16_t(linear - 0xFFFF0), 0xFFFF};
  }
  return FarPtr::Normalised(linear);
}

}  // namespace vt
