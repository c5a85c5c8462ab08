#include "tools/conformance/single_step_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "platform/machine.h"

namespace vt::conformance {
namespace {

using cpu::Engine;
using cpu::RunResult;

constexpr uint8_t kHalt = 0xF4;
constexpr uint8_t kNop = 0x90;
// A run still going after this long is a runaway: no single instruction takes it.
constexpr auto kRunawayLimit = std::chrono::seconds(2);
// Tests between two refills of all memory with HLT (stray writes of failing runs).
constexpr uint64_t kRefillInterval = 512;
// Bytes on either side of a test's bytes checked for writes the chip did not make.
constexpr uint32_t kStrayWindow = 4;

std::atomic<int> host_services{0};
void CountHostService(Regs&) { host_services.fetch_add(1, std::memory_order_relaxed); }

constexpr const char* kFlagNames[16] = {"CF", "", "PF", "", "AF", "", "ZF", "SF",
                                        "TF", "IF", "DF", "OF", "IOPL", "IOPL", "NT", ""};

// The offset of the opcode, past segment, LOCK and repeat prefixes.
size_t OpcodeOffset(const std::vector<uint8_t>& bytes) {
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == 0x26 || bytes[i] == 0x2E || bytes[i] == 0x36 || bytes[i] == 0x3E ||
                              (bytes[i] >= 0xF0 && bytes[i] <= 0xF3)))
    ++i;
  return i;
}

// The reg field of a ModR/M byte after the opcode at `at`.
int RegField(const std::vector<uint8_t>& bytes, size_t at) { return at + 1 < bytes.size() ? (bytes[at + 1] >> 3) & 7 : -1; }

}  // namespace

std::string Outcome::Signature() const {
  // A run that did not end at a HALT differs everywhere after; its end says it all.
  switch (end) {
    case kHalted: break;
    case kFault: return "fault " + std::to_string(fault) + (host_services ? " after host INT" : "");
    case kHostReturn: return "host return";
    case kStopped: return "runaway";
    case kNoHaltPlace: return "no halt place";
    case kError: return "error";
  }
  if (host_services) return "host INT";
  // What differs, by kind: the general registers, SP, the segment registers, IP, the
  // flags, memory, bytes written that the chip left alone.
  bool kinds[7] = {};
  for (const Difference& d : differences) {
    if (d.what.starts_with("ram")) kinds[5] = true;
    else if (d.what.starts_with("stray")) kinds[6] = true;
    else if (d.what == "flags") kinds[4] = true;
    else if (d.what == "ip") kinds[3] = true;
    else if (d.what.ends_with('s')) kinds[2] = true;  // cs ds es ss
    else if (d.what == "sp") kinds[1] = true;
    else kinds[0] = true;
  }
  static constexpr const char* kKinds[7] = {"regs", "sp", "segments", "ip", "flags", "ram", "stray writes"};
  std::string s;
  for (int k = 0; k < 7; ++k) {
    if (!kinds[k]) continue;
    if (!s.empty()) s += ' ';
    s += kKinds[k];
  }
  return s;
}

uint16_t Outcome::FlagsDiffering() const {
  if (end != kHalted) return 0;
  for (const Difference& d : differences)
    if (d.what == "flags") return uint16_t(d.expected ^ d.got);
  return 0;
}

std::string FlagNames(uint16_t bits) {
  std::string s;
  for (int b = 15; b >= 0; --b) {
    if (!(bits & (1u << b)) || !*kFlagNames[b]) continue;
    if (b == 12 && (bits & 0x2000)) continue;  // IOPL named once
    if (!s.empty()) s += ',';
    s += kFlagNames[b];
  }
  return s;
}

std::string Outcome::Details() const {
  std::string s;
  if (end == kError) s = error + ";";
  char text[80];
  for (const Difference& d : differences) {
    const int digits = d.what.find(' ') != std::string::npos ? 2 : 4;  // a byte of memory, or a register
    std::snprintf(text, sizeof text, " %s %0*X/%0*X", d.what.c_str(), digits, d.expected, digits, d.got);
    s += text;
  }
  return s;
}

SingleStepRunner::SingleStepRunner(Suite suite)
    : suite_(suite), address_mask_(suite == Suite::k8086 ? 0xFFFFF : 0xFFFFFF) {
  MachineProfile profile;
  profile.name = "conformance";
  profile.processor = SuiteName(suite);
  profile.fpu = false;
  profile.virtual_clock = true;
  profile.xms = false;
  profile.extended_kb = MaxExtendedKb(profile.processor);
  machine_ = Machine::Create(profile);
  // An open bus (every port reads FFh) and no host services behind the vectors.
  machine_->io().DisconnectAll();
  for (int n = 0; n < 256; ++n) machine_->SetBuiltinHandler(uint8_t(n), CountHostService);
  machine_->memory().SetA20(suite == Suite::k80286);
  MachineMemory& memory = machine_->memory();
  if (memory.size() <= address_mask_) throw std::runtime_error("the machine does not address what the suite needs");
  std::memset(memory.base(), kHalt, memory.size());
  watch_ = std::thread([this] { WatchForRunaways(); });
}

SingleStepRunner::~SingleStepRunner() {
  quit_ = true;
  watch_.join();
}

cpu::Cpu& SingleStepRunner::CpuFor(Engine engine) {
  auto& slot = engine == Engine::kTranslator ? translator_ : interpreter_;
  if (!slot) {
    slot = std::make_unique<cpu::Cpu>(*machine_, engine);
    reset_state_ = slot->state();
  }
  return *slot;
}

void SingleStepRunner::WatchForRunaways() {
  uint64_t seen = 0;
  auto since = std::chrono::steady_clock::now();
  while (!quit_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint64_t now_running = running_.load();
    const auto now = std::chrono::steady_clock::now();
    if (now_running != seen) {
      seen = now_running;
      since = now;
    } else if (seen && now - since > kRunawayLimit) {
      if (cpu::Cpu* c = running_cpu_.load()) c->RequestStop();
      since = now;
    }
  }
}

void SingleStepRunner::LoadState(cpu::Cpu& cpu, const CpuSnapshot& s) {
  cpu.RestoreState(reset_state_);
  using cpu::Reg16;
  const std::pair<Reg16, MooReg> regs[] = {{cpu::kAX, kAx}, {cpu::kBX, kBx}, {cpu::kCX, kCx}, {cpu::kDX, kDx},
                                           {cpu::kSP, kSp}, {cpu::kBP, kBp}, {cpu::kSI, kSi}, {cpu::kDI, kDi}};
  for (auto [ours, theirs] : regs) cpu.set_reg(ours, s.regs[theirs]);
  cpu.LoadSegment(cpu::kES, s.regs[kEs]);
  cpu.LoadSegment(cpu::kSS, s.regs[kSs]);
  cpu.LoadSegment(cpu::kDS, s.regs[kDs]);
  cpu.FarJump(s.regs[kCs], s.regs[kIp]);
  // Real mode on the 80286 cannot hold IOPL and NT (the initial state may name them).
  cpu.set_flags(suite_ == Suite::k80286 ? uint16_t(s.regs[kFlags] & 0x0FFF) : s.regs[kFlags]);
}

std::optional<uint8_t> SingleStepRunner::ChipException(const MooTest& test) const {
  if (test.exception) return test.exception->number;
  if (suite_ != Suite::k8086) return std::nullopt;
  // The 8086 captures name no exception: a divide error shows as a jump through vector
  // 0 with a frame of three words pushed.
  const size_t at = OpcodeOffset(test.bytes);
  if (at >= test.bytes.size()) return std::nullopt;
  const uint8_t op = test.bytes[at];
  const int reg = RegField(test.bytes, at);
  const bool divides = op == 0xD4 || ((op == 0xF6 || op == 0xF7) && (reg == 6 || reg == 7));
  if (!divides) return std::nullopt;
  uint8_t vector[4];
  int found = 0;
  for (const RamByte& b : test.initial.ram)
    if (b.address < 4) vector[b.address] = b.value, ++found;
  if (found != 4) return std::nullopt;
  const uint16_t ip = uint16_t(vector[0] | vector[1] << 8), cs = uint16_t(vector[2] | vector[3] << 8);
  const bool through_vector = test.FinalReg(kIp) == ip && test.FinalReg(kCs) == cs &&
                              test.FinalReg(kSp) == uint16_t(test.initial.regs[kSp] - 6);
  return through_vector ? std::optional<uint8_t>(0) : std::nullopt;
}

uint32_t SingleStepRunner::HaltAddress(const MooTest& test) const {
  // At the final CS:IP on the 8086, just before it on the 80286 (whose captures end
  // after executing one).
  return Linear(test.FinalReg(kCs), uint16_t(test.FinalReg(kIp) - (suite_ == Suite::k80286 ? 1 : 0)));
}

bool SingleStepRunner::UsesItsNextBytes(const MooTest& test) const {
  const uint32_t at = HaltAddress(test);
  for (const RamByte& b : test.initial.ram) {
    // The 8086 captures feed NOPs to the fetches after an instruction: another value
    // there was read as data.
    if (suite_ == Suite::k8086 && (b.address & address_mask_) == at && b.value != kNop && b.value != kHalt) return true;
  }
  for (const RamByte& b : test.final.ram) {
    if ((b.address & address_mask_) != at) continue;
    for (const RamByte& i : test.initial.ram)
      if ((i.address & address_mask_) == at && i.value != b.value) return true;
  }
  return false;
}

std::optional<uint32_t> SingleStepRunner::PushedFlagsAddress(const MooTest& test) const {
  // Above the return address of the frame the exception pushed (the 80286 captures'
  // own flag address is one low when SP is odd).
  if (!ChipException(test)) return std::nullopt;
  return Linear(test.FinalReg(kSs), uint16_t(test.FinalReg(kSp) + 4));
}

Outcome SingleStepRunner::Run(const MooTest& test, const FormFacts& facts, Engine engine) {
  cpu::Cpu& cpu = CpuFor(engine);
  MachineMemory& memory = machine_->memory();
  uint8_t* const mem = memory.base();
  if (++tests_run_ % kRefillInterval == 0) std::memset(mem, kHalt, memory.size());
  for (const RamByte& b : test.initial.ram) mem[b.address & address_mask_] = b.value;

  Outcome out;
  const uint32_t halt_at = HaltAddress(test);
  const uint8_t previous = mem[halt_at];
  bool placed = false;
  if (previous != kHalt) {
    const size_t length = test.bytes.size() - (suite_ == Suite::k80286 ? 1 : 0);
    for (size_t i = 0; i < length; ++i)
      if (Linear(test.initial.regs[kCs], uint16_t(test.initial.regs[kIp] + i)) == halt_at) out.end = Outcome::kNoHaltPlace;
    if (out.end != Outcome::kNoHaltPlace) {
      mem[halt_at] = kHalt;
      placed = true;
    }
  }

  if (out.end != Outcome::kNoHaltPlace) {
    LoadState(cpu, test.initial);
    cpu.FlushCode();
    host_services = 0;
    running_cpu_ = &cpu;
    running_ = tests_run_;
    try {
      const RunResult r = cpu.Run();
      switch (r.kind) {
        case RunResult::kHalted: out.end = Outcome::kHalted; break;
        case RunResult::kFault:
          out.end = Outcome::kFault;
          out.fault = r.fault.vector;
          break;
        case RunResult::kReturned: out.end = Outcome::kHostReturn; break;
        default: out.end = Outcome::kStopped; break;
      }
    } catch (const std::exception& e) {
      out.end = Outcome::kError;
      out.error = e.what();
    }
    running_ = 0;
    out.host_services = host_services.load();
    // Put back what the HALT covered, unless the instruction itself wrote there.
    bool written = false;
    for (const RamByte& b : test.final.ram) written |= (b.address & address_mask_) == halt_at && b.value != previous;
    if (placed && !written && mem[halt_at] == kHalt) mem[halt_at] = previous;
    Compare(test, facts, cpu, out);
  }
  for (const RamByte& b : test.initial.ram) mem[b.address & address_mask_] = kHalt;
  for (const RamByte& b : test.final.ram) mem[b.address & address_mask_] = kHalt;
  mem[halt_at] = kHalt;
  // A failed run may have written anywhere.
  if (!out.passed()) std::memset(mem, kHalt, memory.size());
  return out;
}

void SingleStepRunner::Compare(const MooTest& test, const FormFacts& facts, const cpu::Cpu& cpu, Outcome& out) {
  uint16_t got[kMooRegCount];
  got[kAx] = cpu.reg(cpu::kAX), got[kBx] = cpu.reg(cpu::kBX), got[kCx] = cpu.reg(cpu::kCX);
  got[kDx] = cpu.reg(cpu::kDX), got[kSp] = cpu.reg(cpu::kSP), got[kBp] = cpu.reg(cpu::kBP);
  got[kSi] = cpu.reg(cpu::kSI), got[kDi] = cpu.reg(cpu::kDI);
  got[kCs] = cpu.segment(cpu::kCS), got[kSs] = cpu.segment(cpu::kSS);
  got[kDs] = cpu.segment(cpu::kDS), got[kEs] = cpu.segment(cpu::kES);
  got[kFlags] = cpu.flags();
  // A halt leaves IP after the HLT; the 8086 captures end before theirs.
  got[kIp] = uint16_t(cpu.ip() - (out.end == Outcome::kHalted && suite_ == Suite::k8086 ? 1 : 0));
  // The 8086 has no flag bits 12-15 (they read as 1); the 80286 keeps IOPL and NT.
  const uint16_t flag_bits = uint16_t((suite_ == Suite::k8086 ? 0x0FD5 : 0x7FD5) & facts.flags_mask);
  for (int r = 0; r < kMooRegCount; ++r) {
    const uint16_t expected = test.FinalReg(MooReg(r));
    const uint16_t mask = r == kFlags ? flag_bits : 0xFFFF;
    if ((expected ^ got[r]) & mask)
      out.differences.push_back({MooRegName(MooReg(r)), uint32_t(expected & mask), uint32_t(got[r] & mask)});
  }
  std::map<uint32_t, uint8_t> expected;
  for (const RamByte& b : test.initial.ram) expected[b.address & address_mask_] = b.value;
  for (const RamByte& b : test.final.ram) expected[b.address & address_mask_] = b.value;
  const std::optional<uint32_t> flags_at = PushedFlagsAddress(test);
  const uint8_t* const mem = machine_->memory().base();
  // Bytes next to the test's that it does not name still hold HLT unless the engine
  // wrote where the chip did not (a word for a byte, one string step too many).
  std::set<uint32_t> strays;
  for (auto [address, value] : expected) {
    for (uint32_t d = 1; d <= kStrayWindow; ++d) {
      for (uint32_t near : {(address - d) & address_mask_, (address + d) & address_mask_}) {
        if (mem[near] == kHalt || expected.count(near) || !strays.insert(near).second) continue;
        char what[24];
        std::snprintf(what, sizeof what, "stray %06X", near);
        out.differences.push_back({what, kHalt, mem[near]});
      }
    }
  }
  for (auto [address, value] : expected) {
    uint8_t mask = 0xFF;
    if (flags_at && address == *flags_at) mask = uint8_t(facts.flags_mask);
    if (flags_at && address == ((*flags_at + 1) & address_mask_)) mask = uint8_t(facts.flags_mask >> 8);
    if ((mem[address] ^ value) & mask) {
      char what[16];
      std::snprintf(what, sizeof what, "ram %06X", address);
      out.differences.push_back({what, uint32_t(value & mask), uint32_t(mem[address] & mask)});
    }
  }
}

}  // namespace vt::conformance
