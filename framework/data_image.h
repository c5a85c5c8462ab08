#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/module_contract.h"

namespace vt {

// Initialised data of a module image, built by a pure function of the fixups, then
// copied into the data segment by the loader. `Self` makes a far pointer to a field of
// the image itself (the relocation an EXE loader would apply).
template <class T>
struct DataImage {
  static FarPtr Self(const ImageFixups& f, size_t offset) { return FarPtr{uint16_t(offset), f.data_segment}; }

  template <T (*Make)(const ImageFixups&)>
  static void LayOut(uint8_t* dst, const ImageFixups& fixups) {
    const T image = Make(fixups);
    std::memcpy(dst, &image, sizeof(T));
  }
};

// Copies a text into a fixed field of an image, NUL-terminated within the field.
template <size_t N>
constexpr void SetText(char (&field)[N], const char* text) {
  size_t i = 0;
  for (; text[i] && i + 1 < N; ++i) field[i] = text[i];
  for (; i < N; ++i) field[i] = 0;
}

// The header block: "VtSig" and funcaddr.
inline HeaderBlock MakeHeaderBlock(const ImageFixups& f) {
  HeaderBlock h{};
  std::memcpy(h.ID, kSignature, sizeof kSignature);
  h.funcaddr = f.entry;
  return h;
}

}  // namespace vt
