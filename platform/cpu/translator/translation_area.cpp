#include "platform/cpu/translator/translation_area.h"

#if defined(__x86_64__)
#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <xbyak/xbyak.h>

#include "platform/cpu/translator/register_map.h"

namespace vt::cpu {
namespace {

using namespace Xbyak::util;
using R = RegisterMap;

// The entry sequence takes the guest registers from the state into their host
// registers (RegisterMap) and sets up the fixed ones; the exit sequence puts them back.
class EntryExitCode : public Xbyak::CodeGenerator {
 public:
  EntryExitCode(uint8_t* at, size_t room, TranslationArea::Runtime* runtime) : CodeGenerator(room, at) {
    push(rbx);
    push(rbp);
    push(r12);
    push(r13);
    push(r14);
    push(r15);
    sub(rsp, 8);
    mov(R::kState, rdi);
    mov(r10, rsi);
    mov(R::kMemory, rdx);
    mov(R::kCodeMap, rcx);
    mov(R::kFlags, r8);
    mov(R::kReturnGuess, reinterpret_cast<uint64_t>(&runtime->shadow[0]));
    R::Load(*this);
    jmp(r10);
    align(16);
    exit_offset = getSize();
    mov(ptr[rip + &runtime->exit], r10);
    mov(ptr[rip + &runtime->next_ip], r11);
    R::Store(*this);
    mov(ptr[rip + &runtime->flags], R::kFlags);
    add(rsp, 8);
    pop(r15);
    pop(r14);
    pop(r13);
    pop(r12);
    pop(rbp);
    pop(rbx);
    ret();
  }
  size_t exit_offset = 0;
};

}  // namespace

TranslationArea::TranslationArea() {
  size_ = kRuntimeBytes + kCounterBytes + kCodeBytes + kColdBytes;
  void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  base_ = static_cast<uint8_t*>(p);
  new (base_) Runtime();
  counter_end_ = reinterpret_cast<uint64_t*>(base_ + kRuntimeBytes + kCounterBytes);
  uint8_t* code = base_ + kRuntimeBytes + kCounterBytes;
  EntryExitCode gen(code, 4096, &runtime());
  enter = reinterpret_cast<EnterFn>(code);
  exit_common = code + gen.exit_offset;
  code_start_ = code + ((gen.getSize() + 63) & ~size_t(63));
  code_end_ = base_ + kRuntimeBytes + kCounterBytes + kCodeBytes;
  cold_start_ = code_end_;
  cold_end_ = base_ + size_;
  Reset();
}

TranslationArea::~TranslationArea() { munmap(base_, size_); }

void TranslationArea::ClearShadow() {
  for (auto& e : runtime().shadow) e = ShadowEntry{};
}

void TranslationArea::Reset() {
  uint64_t* const first = reinterpret_cast<uint64_t*>(base_ + kRuntimeBytes);
  if (counter_next_) std::memset(first, 0, size_t(counter_next_ - first) * sizeof *first);
  counter_next_ = first;
  code_next_ = code_start_;
  cold_next_ = cold_start_;
  ClearShadow();
}

}  // namespace vt::cpu

#endif
