#include "platform/cpu/translator/register_map.h"

#if defined(__x86_64__)
#include <cstddef>

#include "platform/cpu/cpu_state.h"

namespace vt::cpu {

void RegisterMap::Load(Xbyak::CodeGenerator& gen) {
  for (int i = 0; i < 8; ++i) gen.movzx(kGuest32[i], gen.word[kState + offsetof(CpuState, regs) + 2 * i]);
}

void RegisterMap::Store(Xbyak::CodeGenerator& gen) {
  for (int i = 0; i < 8; ++i) gen.mov(gen.word[kState + offsetof(CpuState, regs) + 2 * i], kGuest16[i]);
}

}  // namespace vt::cpu

#endif
