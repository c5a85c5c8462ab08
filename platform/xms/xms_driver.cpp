#include "platform/xms/xms_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "platform/time/period_memory.h"

namespace vt {
namespace {

// XMS error codes, as the driver returns them in BL.
constexpr uint8_t kNotImplemented = 0x80;
constexpr uint8_t kHmaInUse = 0x91;
constexpr uint8_t kHmaNotAllocated = 0x93;
constexpr uint8_t kA20StillEnabled = 0x94;
constexpr uint8_t kNoMemory = 0xA0;
constexpr uint8_t kNoHandles = 0xA1;
constexpr uint8_t kBadHandle = 0xA2;
constexpr uint8_t kBadSourceHandle = 0xA3;
constexpr uint8_t kBadSourceOffset = 0xA4;
constexpr uint8_t kBadTargetHandle = 0xA5;
constexpr uint8_t kBadTargetOffset = 0xA6;
constexpr uint8_t kBadLength = 0xA7;
constexpr uint8_t kBadOverlap = 0xA8;
constexpr uint8_t kNotLocked = 0xAA;
constexpr uint8_t kLocked = 0xAB;
constexpr uint8_t kLockOverflow = 0xAC;
constexpr uint8_t kSmallerUmb = 0xB0;
constexpr uint8_t kNoUmb = 0xB1;
constexpr uint8_t kBadUmb = 0xB2;

constexpr uint16_t kUmbSegment = 0xD000;

void Ok(Regs& r) { r.ax = 1; }
void Error(Regs& r, uint8_t code) {
  r.ax = 0;
  r.set_bl(code);
}

#pragma pack(push, 1)
struct MoveRecord {
  uint32_t length;
  uint16_t source_handle;
  uint32_t source_offset;
  uint16_t target_handle;
  uint32_t target_offset;
};
#pragma pack(pop)

}  // namespace

XmsDriver::XmsDriver(Machine& machine, const Config& c)
    : machine_(machine), pool_base_(c.pool_base), pool_kb_(c.pool_kb), handles_(c.handles) {
  // Handles in use hold the memory that is not free, at the top of the pool.
  const uint16_t used = uint16_t(c.handles - std::min(c.free_handles, c.handles));
  uint32_t held = c.pool_kb - std::min(c.free_kb, c.pool_kb);
  for (uint16_t i = 0; i < used; ++i) {
    Handle& h = handles_[i];
    h.used = true;
    h.kb = i == 0 ? held : 0;
    h.base = pool_base_ + (pool_kb_ - held) * 1024;
  }
  if (used == 0) pool_kb_ -= held;  // taken without a handle (by another INT 15h user)
  if (c.umb_kb) umbs_.push_back(Umb{kUmbSegment, uint16_t(c.umb_kb * 64), false});
}

void XmsDriver::Install() {
  machine_.SetBuiltinHandler(0x2F, Multiplex);
  machine_.code().RegisterAt(kEntry, Entry);
}

void XmsDriver::Multiplex(Regs& r) {
  Machine& m = Machine::Current();
  if (!m.xms()) return;
  if (r.ax == 0x4300) {
    r.set_al(0x80);
  } else if (r.ax == 0x4310) {
    r.es = kEntry.seg;
    r.bx = kEntry.off;
  }
}

void XmsDriver::Entry(Regs& r) {
  if (XmsDriver* xms = Machine::Current().xms()) xms->Call(r);
}

void XmsDriver::Call(Regs& r) {
  switch (r.ah()) {
    case 0x00: return Version(r);
    case 0x01: return RequestHma(r);
    case 0x02: return ReleaseHma(r);
    case 0x03: return SetA20(r, true, true);
    case 0x04: return SetA20(r, true, false);
    case 0x05: return SetA20(r, false, true);
    case 0x06: return SetA20(r, false, false);
    case 0x07: return QueryA20(r);
    case 0x08: return QueryFree(r);
    case 0x09: return Allocate(r);
    case 0x0A: return Free(r);
    case 0x0B: return Move(r);
    case 0x0C: return Lock(r);
    case 0x0D: return Unlock(r);
    case 0x0E: return HandleInfo(r);
    case 0x0F: return Reallocate(r);
    case 0x10: return RequestUmb(r);
    case 0x11: return ReleaseUmb(r);
    default: return Error(r, kNotImplemented);
  }
}

void XmsDriver::Version(Regs& r) {
  r.ax = 0x0300;
  r.bx = 0x0350;
  r.dx = 1;  // the HMA exists
}

void XmsDriver::RequestHma(Regs& r) {
  if (hma_used_) return Error(r, kHmaInUse);
  hma_used_ = true;
  Ok(r);
}

void XmsDriver::ReleaseHma(Regs& r) {
  if (!hma_used_) return Error(r, kHmaNotAllocated);
  hma_used_ = false;
  Ok(r);
}

void XmsDriver::SetA20(Regs& r, bool global, bool enable) {
  if (global) {
    global_a20_ = enable;
  } else if (enable) {
    ++local_a20_;
  } else if (local_a20_) {
    --local_a20_;
  }
  const bool on = global_a20_ || local_a20_ > 0;
  machine_.memory().SetA20(on);
  if (!enable && on) return Error(r, kA20StillEnabled);
  Ok(r);
}

void XmsDriver::QueryA20(Regs& r) {
  r.ax = machine_.memory().a20() ? 1 : 0;
  r.set_bl(0);
}

XmsDriver::Handle* XmsDriver::Find(uint16_t handle) {
  if (handle == 0 || handle > handles_.size() || !handles_[handle - 1].used) return nullptr;
  return &handles_[handle - 1];
}

uint16_t XmsDriver::FreeHandles() const {
  return uint16_t(std::count_if(handles_.begin(), handles_.end(), [](const Handle& h) { return !h.used; }));
}

std::vector<std::pair<uint32_t, uint32_t>> XmsDriver::FreeExtents(const Handle* ignore) const {
  std::vector<std::pair<uint32_t, uint32_t>> used;
  for (const Handle& h : handles_)
    if (h.used && h.kb && &h != ignore) used.emplace_back(h.base, h.kb);
  std::sort(used.begin(), used.end());
  std::vector<std::pair<uint32_t, uint32_t>> free;
  uint32_t at = pool_base_;
  const uint32_t end = pool_base_ + pool_kb_ * 1024;
  for (const auto& [base, kb] : used) {
    if (base > at) free.emplace_back(at, (base - at) / 1024);
    at = std::max(at, base + kb * 1024);
  }
  if (end > at) free.emplace_back(at, (end - at) / 1024);
  return free;
}

void XmsDriver::QueryFree(Regs& r) {
  uint32_t total = 0, largest = 0;
  for (const auto& [base, kb] : FreeExtents()) {
    total += kb;
    largest = std::max(largest, kb);
  }
  r.ax = uint16_t(std::min<uint32_t>(largest, 0xFFFF));
  r.dx = uint16_t(std::min<uint32_t>(total, 0xFFFF));
  r.set_bl(total ? 0 : kNoMemory);
}

void XmsDriver::Allocate(Regs& r) {
  auto slot = std::find_if(handles_.begin(), handles_.end(), [](const Handle& h) { return !h.used; });
  if (slot == handles_.end()) return Error(r, kNoHandles);
  uint32_t base = pool_base_;
  if (r.dx) {
    const auto free = FreeExtents();
    auto fit = std::find_if(free.begin(), free.end(), [&](const auto& e) { return e.second >= r.dx; });
    if (fit == free.end()) return Error(r, kNoMemory);
    base = fit->first;
  }
  *slot = Handle{true, base, r.dx, 0};
  r.dx = uint16_t(slot - handles_.begin() + 1);
  Ok(r);
}

void XmsDriver::Free(Regs& r) {
  Handle* h = Find(r.dx);
  if (!h) return Error(r, kBadHandle);
  if (h->locks) return Error(r, kLocked);
  *h = Handle{};
  Ok(r);
}

bool XmsDriver::MoveAddress(uint16_t handle, uint32_t offset, uint32_t length, uint32_t* linear) {
  if (handle == 0) {
    const FarPtr p{uint16_t(offset), uint16_t(offset >> 16)};
    *linear = machine_.memory().Linear(p);
    return uint64_t(*linear) + length <= machine_.memory().size();
  }
  const Handle* h = Find(handle);
  if (!h || uint64_t(offset) + length > uint64_t(h->kb) * 1024) return false;
  *linear = h->base + offset;
  return true;
}

void XmsDriver::Move(Regs& r) {
  MachineMemory& mem = machine_.memory();
  const MoveRecord rec = mem.Read<MoveRecord>(FarPtr{r.si, r.ds});
  if (rec.length & 1) return Error(r, kBadLength);
  if (rec.source_handle && !Find(rec.source_handle)) return Error(r, kBadSourceHandle);
  if (rec.target_handle && !Find(rec.target_handle)) return Error(r, kBadTargetHandle);
  uint32_t source, target;
  if (!MoveAddress(rec.source_handle, rec.source_offset, rec.length, &source)) return Error(r, kBadSourceOffset);
  if (!MoveAddress(rec.target_handle, rec.target_offset, rec.length, &target)) return Error(r, kBadTargetOffset);
  // A move onto a later part of its own source would copy what it has just written.
  if (source < target && target < source + rec.length) return Error(r, kBadOverlap);
  if (rec.length) std::memmove(mem.Span(target, rec.length), mem.Span(source, rec.length), rec.length);
  if (machine_.clock().IsPeriod()) [[unlikely]]
    machine_.ChargeCycles(PeriodMemory::Of(machine_).BlockMoveCycles(
        BlockMover::kXmsDriver, rec.length, PeriodMemory::RegionOf(source), PeriodMemory::RegionOf(target)));
  Ok(r);
}

void XmsDriver::Lock(Regs& r) {
  Handle* h = Find(r.dx);
  if (!h) return Error(r, kBadHandle);
  if (h->locks == 0xFF) return Error(r, kLockOverflow);
  ++h->locks;
  r.dx = uint16_t(h->base >> 16);
  r.bx = uint16_t(h->base);
  Ok(r);
}

void XmsDriver::Unlock(Regs& r) {
  Handle* h = Find(r.dx);
  if (!h) return Error(r, kBadHandle);
  if (!h->locks) return Error(r, kNotLocked);
  --h->locks;
  Ok(r);
}

void XmsDriver::HandleInfo(Regs& r) {
  Handle* h = Find(r.dx);
  if (!h) return Error(r, kBadHandle);
  r.set_bh(h->locks);
  r.set_bl(uint8_t(std::min<uint16_t>(FreeHandles(), 0xFF)));
  r.dx = uint16_t(h->kb);
  Ok(r);
}

void XmsDriver::Reallocate(Regs& r) {
  Handle* h = Find(r.dx);
  if (!h) return Error(r, kBadHandle);
  if (h->locks) return Error(r, kLocked);
  const uint32_t kb = r.bx;
  if (kb > h->kb) {
    // Grow in place when the memory after the block is free, else move the block.
    const auto free = FreeExtents(h);
    auto fit = std::find_if(free.begin(), free.end(), [&](const auto& e) {
      return e.first <= h->base && uint64_t(e.first) + uint64_t(e.second) * 1024 >= h->base + uint64_t(kb) * 1024;
    });
    if (fit == free.end()) {
      fit = std::find_if(free.begin(), free.end(), [&](const auto& e) { return e.second >= kb; });
      if (fit == free.end()) return Error(r, kNoMemory);
      MachineMemory& mem = machine_.memory();
      if (h->kb) std::memmove(mem.Span(fit->first, h->kb * 1024), mem.Span(h->base, h->kb * 1024), h->kb * 1024);
      h->base = fit->first;
    }
  }
  h->kb = kb;
  Ok(r);
}

void XmsDriver::RequestUmb(Regs& r) {
  uint16_t largest = 0;
  for (size_t i = 0; i < umbs_.size(); ++i) {
    if (umbs_[i].used) continue;
    if (umbs_[i].paragraphs >= r.dx) {
      // Split the block: the rest stays available.
      const Umb rest{uint16_t(umbs_[i].segment + r.dx), uint16_t(umbs_[i].paragraphs - r.dx), false};
      umbs_[i].paragraphs = r.dx;
      umbs_[i].used = true;
      r.bx = umbs_[i].segment;
      if (rest.paragraphs) umbs_.push_back(rest);
      return Ok(r);
    }
    largest = std::max(largest, umbs_[i].paragraphs);
  }
  Error(r, largest ? kSmallerUmb : kNoUmb);
  r.dx = largest;
}

void XmsDriver::ReleaseUmb(Regs& r) {
  auto u = std::find_if(umbs_.begin(), umbs_.end(), [&](const Umb& x) { return x.used && x.segment == r.dx; });
  if (u == umbs_.end()) return Error(r, kBadUmb);
  u->used = false;
  Ok(r);
}

}  // namespace vt
