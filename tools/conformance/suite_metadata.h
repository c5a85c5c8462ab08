#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vt::conformance {

// The processors the suites were captured from.
enum class Suite { k8086, k80286 };
const char* SuiteName(Suite suite);  // "8086", "80286"

// How the suite's metadata classes an instruction form.
enum class FormStatus { kNormal, kAlias, kUndocumented, kUndefined, kFpu, kPrefix, kExtension, kUnknown };
const char* StatusName(FormStatus status);

struct FormFacts {
  FormStatus status = FormStatus::kUnknown;
  // AND-mask of the flags the form defines (undefined ones cleared).
  uint16_t flags_mask = 0xFFFF;
};

// The suite's metadata.json: status and undefined flags per opcode, and per ModR/M reg
// field where an opcode's forms differ by it.
class SuiteMetadata {
 public:
  static SuiteMetadata Read(const std::string& path);

  Suite suite() const { return suite_; }
  // The facts of an instruction by its bytes: prefixes skipped, then the opcode (two
  // bytes after 0Fh) and, where the metadata splits it, the reg field.
  FormFacts Of(const std::vector<uint8_t>& bytes) const;
  // The opcode byte's offset in `bytes`, past the prefixes.
  size_t OpcodeOffset(const std::vector<uint8_t>& bytes) const;

 private:
  struct Entry {
    FormFacts facts;
    std::map<int, FormFacts> by_reg;
  };
  Suite suite_ = Suite::k8086;
  std::map<std::string, Entry> opcodes_;  // "00".."FF", "0F00"..
};

}  // namespace vt::conformance
