#include "tools/conformance/subset.h"

#include <algorithm>
#include <map>
#include <set>

namespace vt::conformance {
namespace {

bool HasModRm(uint8_t op, bool two_byte, Suite suite) {
  if (two_byte) return op <= 0x01;
  if (op < 0x40) return (op & 0x04) == 0;
  if (op >= 0x80 && op <= 0x8F) return true;
  if (op >= 0xC4 && op <= 0xC7) return true;
  if (op >= 0xD0 && op <= 0xD3) return true;
  if (op >= 0xD8 && op <= 0xDF) return true;
  if (op == 0xF6 || op == 0xF7 || op == 0xFE || op == 0xFF) return true;
  // From the 80186 on (aliases of other instructions on the 8086).
  return suite == Suite::k80286 && (op == 0x62 || op == 0x69 || op == 0x6B || op == 0xC0 || op == 0xC1);
}

constexpr std::pair<uint16_t, const char*> kFlagBits[] = {{0x0001, "CF"}, {0x0004, "PF"}, {0x0010, "AF"},
                                                       {0x0040, "ZF"}, {0x0080, "SF"}, {0x0800, "OF"}};

}  // namespace

std::vector<std::string> Features(const MooTest& t, const SuiteFacts& facts) {
  std::vector<std::string> f;
  const Suite suite = facts.metadata.suite();
  const size_t at = facts.metadata.OpcodeOffset(t.bytes);
  for (size_t i = 0; i < at; ++i) {
    const uint8_t p = t.bytes[i];
    f.push_back(p == 0xF2 ? "repne" : p == 0xF3 ? "rep" : p >= 0xF0 ? "lock" : "segment");
    if (p >= 0xF2 && t.initial.regs[kCx] == 0) f.push_back("rep with CX=0");
  }
  if (at > 1) f.push_back("prefixes");
  if (at < t.bytes.size()) {
    const bool two_byte = t.bytes[at] == 0x0F && suite == Suite::k80286;
    const size_t op_at = two_byte ? at + 1 : at;
    if (op_at + 1 < t.bytes.size() && HasModRm(t.bytes[op_at], two_byte, suite)) {
      const uint8_t modrm = t.bytes[op_at + 1];
      f.push_back("mod " + std::to_string(modrm >> 6));
      f.push_back("reg " + std::to_string((modrm >> 3) & 7));
      if (modrm < 0xC0) f.push_back("rm " + std::to_string(modrm & 7));
    }
  }
  FormFacts form = facts.metadata.Of(t.bytes);
  const uint16_t flags = t.FinalReg(kFlags);
  for (auto [bit, name] : kFlagBits)
    if (form.flags_mask & bit) f.push_back(std::string(name) + (flags & bit ? "=1" : "=0"));
  for (int r = 0; r < kMooRegCount; ++r)
    if (r != kIp && r != kFlags && t.final.Has(MooReg(r)) && t.final.regs[r] != t.initial.regs[r])
      f.push_back(std::string("changes ") + MooRegName(MooReg(r)));
  std::map<uint32_t, uint8_t> before;
  for (const RamByte& b : t.initial.ram) before[b.address] = b.value;
  int written = 0;
  for (const RamByte& b : t.final.ram) written += before.count(b.address) == 0 || before[b.address] != b.value;
  f.push_back("writes " + std::to_string(std::min(written, 3)) + " bytes");
  for (const RamByte& b : t.initial.ram) {
    if (b.address < 0x400) f.push_back("vector table");
    if (b.address >= 0xF0000 && b.address < 0x100000) f.push_back("top 64 KiB");
    if (b.address >= 0x100000) f.push_back("above 1 MiB");
  }
  if (uint32_t(t.initial.regs[kIp]) + t.bytes.size() > 0x10000) f.push_back("IP wraps");
  if (t.exception) f.push_back("exception " + std::to_string(t.exception->number));
  std::sort(f.begin(), f.end());
  f.erase(std::unique(f.begin(), f.end()), f.end());
  return f;
}

std::vector<MooTest> ChooseSubset(const std::vector<MooTest>& tests, const SuiteFacts& facts, size_t count) {
  std::vector<size_t> candidates;
  std::vector<std::vector<std::string>> features;
  for (size_t i = 0; i < tests.size(); ++i) {
    FormFacts form;
    const std::string cls = facts.ClassOf(tests[i], &form);
    if (form.status == FormStatus::kUndefined || cls == "excepted: revoked") continue;
    candidates.push_back(i);
    features.push_back(Features(tests[i], facts));
  }
  std::set<std::string> covered;
  std::vector<bool> taken(candidates.size());
  size_t chosen = 0;
  while (chosen < count) {
    size_t best = 0, best_gain = 0;
    for (size_t c = 0; c < candidates.size(); ++c) {
      if (taken[c]) continue;
      size_t gain = 0;
      for (const std::string& f : features[c]) gain += !covered.count(f);
      if (gain > best_gain) best = c, best_gain = gain;
    }
    if (best_gain == 0) break;
    taken[best] = true;
    ++chosen;
    covered.insert(features[best].begin(), features[best].end());
  }
  // The room left goes to tests spread evenly over those not taken.
  std::vector<size_t> rest;
  for (size_t c = 0; c < candidates.size(); ++c)
    if (!taken[c]) rest.push_back(c);
  const size_t room = std::min(count - chosen, rest.size());
  for (size_t k = 0; k < room; ++k) taken[rest[k * rest.size() / room]] = true;
  std::vector<MooTest> subset;
  for (size_t c = 0; c < candidates.size(); ++c)
    if (taken[c]) subset.push_back(tests[candidates[c]]);
  return subset;
}

}  // namespace vt::conformance
