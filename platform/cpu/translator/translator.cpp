#include "platform/cpu/translator/translator.h"

#if defined(__x86_64__)
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/cpu/translator/block_emitter.h"
#include "platform/cpu/translator/translated_block.h"
#include "platform/cpu/translator/translation_area.h"
#include "platform/machine.h"

namespace vt::cpu {
namespace {

bool SameWindow(const AccessWindow& a, const AccessWindow& b) { return a.lo == b.lo && a.span == b.span; }

bool SameSegment(const SegmentCache& a, const SegmentCache& b) {
  return a.base == b.base && SameWindow(a.read8, b.read8) && SameWindow(a.read16, b.read16) &&
         SameWindow(a.write8, b.write8) && SameWindow(a.write16, b.write16) && a.fetch_limit == b.fetch_limit &&
         a.descriptor == b.descriptor && a.selector == b.selector && a.access == b.access;
}

bool SameContext(const GuestContext& c, const CpuState& s) {
  return c.protected_mode == s.protected_mode && c.cpl == s.cpl && c.down == (s.direction() < 0) &&
         c.gdt.base == s.gdt.base && c.gdt.limit == s.gdt.limit && SameSegment(c.ds, s.seg[kDS]) &&
         SameSegment(c.es, s.seg[kES]) && SameSegment(c.ss, s.seg[kSS]);
}

}  // namespace

BlockTranslator::BlockTranslator(Cpu& cpu) : cpu_(cpu), area_(std::make_unique<TranslationArea>()) {}

BlockTranslator::~BlockTranslator() = default;

uint64_t BlockTranslator::PackedFlagsOfState() const {
  const CpuState& s = cpu_.state_;
  return uint64_t(s.flags_lo & flag::kArithmeticLow) << packed_flags::kShift |
         (s.overflow ? packed_flags::kOverflow : 0);
}

void BlockTranslator::SyncFlagsToState(uint64_t packed) {
  CpuState& s = cpu_.state_;
  s.flags_lo = uint8_t(((packed >> packed_flags::kShift) & flag::kArithmeticLow) | 0x02);
  s.overflow = (packed & packed_flags::kOverflow) ? 1 : 0;
}

uint32_t BlockTranslator::CurrentContext() {
  const CpuState& s = cpu_.state_;
  if (context_ < contexts_.size() && SameContext(contexts_[context_], s)) return context_;
  for (uint32_t i = 0; i < contexts_.size(); ++i)
    if (SameContext(contexts_[i], s)) return context_ = i;
  GuestContext c;
  c.es = s.seg[kES];
  c.ss = s.seg[kSS];
  c.ds = s.seg[kDS];
  c.protected_mode = s.protected_mode;
  c.cpl = s.cpl;
  c.down = s.direction() < 0;
  c.gdt = s.gdt;
  contexts_.push_back(c);
  return context_ = uint32_t(contexts_.size() - 1);
}

TranslatedBlock* BlockTranslator::Find(uint16_t ip) {
  const SegmentCache& cs = cpu_.state_.seg[kCS];
  const BlockKey key{cs.descriptor, cs.base, cs.fetch_limit, cs.selector, ip, CurrentContext()};
  auto it = blocks_.find(key);
  if (it != blocks_.end()) return it->second;
  return Translate(key);
}

TranslatedBlock* BlockTranslator::Translate(const BlockKey& key) {
  if (!area_->HasRoom()) Flush();
  uint64_t* const entries = area_->NewCounter();
  std::unique_ptr<TranslatedBlock> block;
  size_t bytes = 0, cold_bytes = 0;
  // A write that skipped its look at the code map must not land in bytes the block
  // itself watches (they become code only once it is done): then all writes look.
  for (bool check_writes : {false, true}) {
    block = std::make_unique<TranslatedBlock>();
    block->key = key;
    block->unguarded = unguarded_.count(key) != 0;
    block->cs = cpu_.state_.seg[kCS];
    block->entries = entries;
    BlockEmitter emitter(*this, *block, contexts_[key.context], area_->code_next(), TranslationArea::kMaxBlockCode,
                         area_->cold_next(), TranslationArea::kMaxBlockCode, check_writes);
    bytes = emitter.Emit();
    cold_bytes = emitter.cold_size();
    if (!WritesIntoItsWatch(*block)) break;
  }
  block->code = area_->code_next();
  area_->Used(bytes, cold_bytes);
  TranslatedBlock* raw = block.get();
  for (uint32_t p : raw->paragraphs) {
    by_paragraph_[p].push_back(raw);
    cpu_.MarkCode(p, Cpu::kTranslatedCode);
  }
  for (uint32_t p : raw->unchecked) watchers_[p].push_back(raw);
  blocks_[key] = raw;
  all_.push_back(std::move(block));
  return raw;
}

bool BlockTranslator::WritesIntoItsWatch(const TranslatedBlock& block) {
  for (uint32_t p : block.unchecked)
    if (std::binary_search(block.paragraphs.begin(), block.paragraphs.end(), p) ||
        std::binary_search(block.paragraphs.begin(), block.paragraphs.end(), p + 1))
      return true;
  return false;
}

namespace {

void PointAt(uint8_t* rel32, const uint8_t* to) {
  const int32_t rel = int32_t(to - (rel32 + 4));
  std::memcpy(rel32, &rel, 4);
}

}  // namespace

void BlockTranslator::Patch(LinkSite* site, TranslatedBlock* target) {
  PointAt(site->rel32, target->code);
  if (site->guess_rel32) PointAt(site->guess_rel32, target->code);
  site->to = target;
  target->incoming.push_back(site);
}

// Return guesses that hold the target's address go at the next entry from the run loop,
// before which nothing drops a block.
void BlockTranslator::Unpatch(LinkSite* site) {
  PointAt(site->rel32, site->stub);
  if (site->guess_rel32) PointAt(site->guess_rel32, site->jump);
  site->to = nullptr;
}

void BlockTranslator::Drop(TranslatedBlock* block) {
  if (!block->live) return;
  block->live = false;
  for (InstructionKind k : block->kinds) retired_[size_t(k)] += *block->entries;
  *block->entries = 0;
  blocks_.erase(block->key);
  for (uint32_t p : block->paragraphs) {
    auto it = by_paragraph_.find(p);
    if (it == by_paragraph_.end()) continue;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), block), list.end());
    if (list.empty()) {
      by_paragraph_.erase(it);
      uint8_t* const map = cpu_.code_map_.data();
      map[p] &= uint8_t(~Cpu::kTranslatedCode);
      if (p && !(map[p] & (Cpu::kDecodedCode | Cpu::kTranslatedCode))) map[p - 1] &= uint8_t(~Cpu::kCodeNext);
    }
  }
  for (LinkSite* site : block->incoming)
    if (site->to == block) Unpatch(site);
  block->incoming.clear();
}

void BlockTranslator::Invalidate(uint32_t linear, uint32_t length) {
  if (length == 0) return;
  const uint32_t first = linear >> 4, last = (linear + length - 1) >> 4;
  std::vector<TranslatedBlock*> hit;
  for (uint32_t p = first; p <= last; ++p) {
    auto it = by_paragraph_.find(p);
    if (it != by_paragraph_.end()) hit.insert(hit.end(), it->second.begin(), it->second.end());
  }
  // Only blocks whose bytes the write touched: a paragraph may hold several.
  for (TranslatedBlock* b : hit) {
    const uint32_t base = b->cs.base;
    bool touched = false;
    for (size_t i = 0; i < b->kinds.size() && !touched; ++i) {
      const uint32_t lo = base + b->ips[i], hi = base + uint16_t(b->ips[i] + b->lengths[i] - 1);
      touched = lo <= linear + length - 1 && linear <= hi;
    }
    for (const auto& [lo, hi] : b->read_ahead) touched = touched || (lo <= linear + length - 1 && linear <= hi);
    if (touched) Drop(b);
  }
}

void BlockTranslator::CodeAppears(uint32_t paragraph) {
  for (uint32_t p : {paragraph, paragraph - 1}) {
    auto it = watchers_.find(p);
    if (it == watchers_.end()) continue;
    const std::vector<TranslatedBlock*> blocks = std::move(it->second);
    watchers_.erase(it);
    for (TranslatedBlock* b : blocks) Drop(b);
  }
}

void BlockTranslator::Flush() {
  for (auto& b : all_)
    if (b->live) {
      for (InstructionKind k : b->kinds) retired_[size_t(k)] += *b->entries;
      for (uint32_t p : b->paragraphs) cpu_.code_map_[p] &= uint8_t(~Cpu::kTranslatedCode);
    }
  blocks_.clear();
  by_paragraph_.clear();
  watchers_.clear();
  unguarded_.clear();
  all_.clear();
  contexts_.clear();
  context_ = 0;
  area_->Reset();
  ++generation_;
}

void BlockTranslator::AddCounts(InstructionCounts& counts) const {
  for (size_t i = 0; i < counts.size(); ++i) counts[i] += retired_[i];
  for (const auto& [key, b] : blocks_)
    for (InstructionKind k : b->kinds) counts[size_t(k)] += *b->entries;
}

void BlockTranslator::ResetCounts() {
  retired_ = {};
  for (auto& [key, b] : blocks_) *b->entries = 0;
}

RunResult BlockTranslator::Run() {
  CpuState& s = cpu_.state_;
  std::atomic_ref<uint8_t> attention(s.attention);
  TranslatedBlock* next = nullptr;
  for (;;) {
    if (cpu_.stop_requested_.exchange(false)) {
      attention.store(cpu_.flush_pending_ ? 1 : 0);
      RunResult r;
      r.kind = RunResult::kStopped;
      return r;
    }
    if (cpu_.flush_pending_) {
      cpu_.FlushCode();
      next = nullptr;
    }
    if (cpu_.memory_.a20() != cpu_.a20_) {
      cpu_.RefreshRealModeSegments();
      next = nullptr;
    }
    attention.store(0);
    if (cpu_.stop_requested_ || cpu_.flush_pending_) {
      attention.store(1);
      continue;
    }
    if (!next) next = Find(s.ip);
    area_->ClearShadow();
    area_->enter(&s, next->code, cpu_.memory_.base(), cpu_.code_map_.data(), PackedFlagsOfState());
    TranslationArea::Runtime& rt = area_->runtime();
    SyncFlagsToState(rt.flags);
    const ExitInfo& exit = *rt.exit;
    TranslatedBlock* from = exit.block;
    s.seg[kCS] = from->cs;
    next = nullptr;
    switch (exit.kind) {
      case ExitInfo::kLink: {
        LinkSite* site = exit.site;
        s.ip = site->ip;
        if (site->far_cs) s.seg[kCS] = *site->far_cs;
        const uint64_t generation = generation_;
        next = Find(s.ip);
        // A translation that reset the area took the site with it.
        if (generation == generation_ && from->live) Patch(site, next);
        break;
      }
      case ExitInfo::kIndirect:
        for (size_t k = exit.index; k < from->kinds.size(); ++k) --retired_[size_t(from->kinds[k])];
        s.ip = uint16_t(rt.next_ip);
        break;
      case ExitInfo::kStackGuard:
      case ExitInfo::kInterpret: {
        for (size_t k = exit.index; k < from->kinds.size(); ++k) --retired_[size_t(from->kinds[k])];
        if (exit.kind == ExitInfo::kStackGuard) {
          unguarded_.insert(from->key);
          Drop(from);
        }
        s.ip = from->ips[exit.index];
        RunResult r = cpu_.ExecuteBlock();
        if (r.kind != RunResult::kYielded) return r;
        break;
      }
    }
  }
}

uint32_t BlockTranslator::RepeatHelper(BlockTranslator* self, uint32_t handler_and_seg) {
  Cpu& cpu = self->cpu_;
  CpuState& s = cpu.state_;
  const HandlerId handler = HandlerId(handler_and_seg & 0xFFFF);
  const SegReg source = SegReg(handler_and_seg >> 16);
  uint16_t& cx = s.regs[kCX];
  uint16_t& si = s.regs[kSI];
  uint16_t& di = s.regs[kDI];
  if (cx == 0) return 0;
  const bool words = handler == HandlerId::rep_movs16 || handler == HandlerId::rep_stos16;
  const bool move = handler == HandlerId::rep_movs16 || handler == HandlerId::rep_movs8;
  const uint32_t size = words ? 2 : 1;
  const uint32_t bytes = cx * size;
  const SegmentCache& to_seg = s.seg[kES];
  const AccessWindow& to_win = words ? to_seg.write16 : to_seg.write8;
  const auto fits = [&](uint32_t off, const AccessWindow& w) {
    return off + bytes <= 0x10000 && w.Allows(off) && w.Allows(off + bytes - size);
  };
  if (!fits(di, to_win)) return 1;
  const uint32_t to_linear = to_seg.base + di;
  // A write into code is the interpreter's to note.
  for (uint32_t p = to_linear >> 4; p <= (to_linear + bytes - 1) >> 4; ++p)
    if (cpu.code_map_[p] & (Cpu::kDecodedCode | Cpu::kTranslatedCode)) return 1;
  uint8_t* const mem = cpu.memory_.base();
  uint8_t* to = mem + to_linear;
  if (move) {
    const SegmentCache& from_seg = s.seg[source];
    if (!fits(si, words ? from_seg.read16 : from_seg.read8)) return 1;
    const uint8_t* from = mem + from_seg.base + si;
    if (to <= from || to >= from + bytes) std::memmove(to, from, bytes);
    else for (uint32_t i = 0; i < bytes; i += size) std::memmove(to + i, from + i, size);
    si = uint16_t(si + bytes);
  } else if (words) {
    const uint16_t value = s.regs[kAX];
    for (uint32_t i = 0; i < bytes; i += 2) std::memcpy(to + i, &value, 2);
  } else {
    std::memset(to, uint8_t(s.regs[kAX]), bytes);
  }
  di = uint16_t(di + bytes);
  cx = 0;
  return 0;
}

}  // namespace vt::cpu

#else

namespace vt::cpu {
BlockTranslator::BlockTranslator(Cpu& cpu) : cpu_(cpu) {}
BlockTranslator::~BlockTranslator() = default;
RunResult BlockTranslator::Run() { return cpu_.Execute(cpu_.Lookup(cpu_.state_.ip)); }
void BlockTranslator::Invalidate(uint32_t, uint32_t) {}
void BlockTranslator::CodeAppears(uint32_t) {}
void BlockTranslator::Flush() {}
void BlockTranslator::AddCounts(InstructionCounts&) const {}
void BlockTranslator::ResetCounts() {}
}  // namespace vt::cpu

#endif
