#include "platform/cpu/translation_area.h"

#if defined(__x86_64__)
#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <xbyak/xbyak.h>

namespace vt::cpu {
namespace {

using namespace Xbyak::util;

// The entry sequence takes the guest registers from the state into their host
// registers; the exit sequence puts them back. Host registers while translated code
// runs: AX CX DX BX in rax rcx rdx rbx (so that AH..BH exist), SP in r8, BP SI DI in
// rbp rsi rdi, the flags in r9, r10 and r11 free, r12 the return guess, r13 the code
// map, r14 the state, r15 guest memory.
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
    mov(r14, rdi);
    mov(r10, rsi);
    mov(r15, rdx);
    mov(r13, rcx);
    mov(r9, r8);
    mov(r12, reinterpret_cast<uint64_t>(&runtime->shadow[0]));
    const Xbyak::Reg32 regs[8] = {eax, ecx, edx, ebx, r8d, ebp, esi, edi};
    for (int i = 0; i < 8; ++i) movzx(regs[i], word[r14 + offsetof(CpuState, regs) + 2 * i]);
    jmp(r10);
    align(16);
    exit_offset = getSize();
    mov(ptr[rip + &runtime->exit], r10);
    mov(ptr[rip + &runtime->next_ip], r11);
    const Xbyak::Reg16 regs16[8] = {ax, cx, dx, bx, r8w, bp, si, di};
    for (int i = 0; i < 8; ++i) mov(word[r14 + offsetof(CpuState, regs) + 2 * i], regs16[i]);
    mov(ptr[rip + &runtime->flags], r9);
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
