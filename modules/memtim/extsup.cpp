// Ranges, timing requests and rates: the layer between the test steps and the kernels.
#include <algorithm>
#include <cstring>

#include "modules/memtim/memtim.h"
#include "platform/machine.h"

namespace vt::memtim {
namespace {

constexpr uint16_t kPattern = 0xFAFA;
constexpr uint32_t kChunk = 256;

// Runs the kernel over `blocks` blocks from req.LinAddr in chunks of 256; adds the
// counts to *sum and the blocks timed to *timed. Returns 0 or an error string id.
uint32_t ChunkLoop(TimeReq& req, uint32_t blocks, bool write, uint64_t* sum, uint32_t* timed) {
  MemtimData& g = Globals();
  uint32_t remaining = blocks;
  while (remaining > 0) {
    const uint32_t chunk = std::min(remaining, kChunk);
    req.Count = chunk;
    const uint32_t error = write ? fnWriteTest(req, g.nTimings, kPattern) : fnReadTest(req, g.nTimings);
    if (error) return error;
    *sum += sumtimings(g.nTimings, chunk);
    *timed += chunk;
    if (req.Advance == 1) req.LinAddr += chunk * kBlockBytes;
    remaining -= chunk;
  }
  return 0;
}

// Blocks of a range; none when its end is not above its start.
uint32_t BlocksOf(uint32_t start, uint32_t end) { return end > start ? (end - start) / kBlockBytes : 0; }

// The rate of a measurement; notes when its blocks took less than one count together.
uint64_t RateOf(uint64_t sum, uint32_t blocks) {
  MemtimData& g = Globals();
  g.BlocksTimed = blocks;
  g.CountsTimed = sum;
  g.TooShort = blocks > 0 && sum == 0 ? 1 : 0;
  return averagetimings(sum, blocks);
}

}  // namespace

void CalculateRWRanges() {
  MemtimData& g = Globals();
  if (g.lCMOSExt != 0) g.lReadEnd = (g.lCMOSExt + 1020) * 1024;
  g.lReadStart = 0x100000;
  if (!g.XMS_here) {
    g.lWriteStart = 0x100000;
    if (g.VDISK_here) {
      g.lWriteStart = std::max(g.VDISK_endlinear1, g.VDISK_endlinear2);
      if (g.VDISK_endlinear1 == 0 || g.VDISK_endlinear2 == 0) {
        g.bDoWrite = 0;
        return;
      }
    }
    g.lWriteEnd = (g.lBiosExtMem + 1020) * 1024;
  }
  resetRWRanges();
}

void resetRWRanges() {
  MemtimData& g = Globals();
  g.userReadStart = g.lReadStart;
  g.userReadEnd = g.lReadEnd;
  g.userWriteStart = g.lWriteStart;
  g.userWriteEnd = g.lWriteEnd;
}

uint32_t TGTimeMemory(uint16_t kind, uint16_t width, uint16_t read, uint64_t* rate) {
  MemtimData& g = Globals();
  TimeReq& req = g.Req;
  g.TooShort = 0;
  g.CountsTimed = 0;
  g.BlocksTimed = 0;
  req.Method = 1;
  req.Flags = uint16_t(width | (read ? 1 : 0));
  if (width == 8 && g.processor < 7) return StringOf(47);
  uint32_t result = 0;
  switch (kind) {
    case 1:
      if (!HasExtendedMemory()) return StringOf(kNoExtendedMemory);
      req.Advance = 1;
      if (read)
        result = DoFullReadTests(req);
      else if (g.XMS_here)
        result = DoXMSWriteTests(req, &Machine::Current().memory().at<XMSLockEntry>(g.XMSlockP), g.XMSislocked);
      else
        result = DoFullWriteTests(req);
      break;
    case 2:
      resetRWRanges();
      req.Ptr = g.extptr1;
      req.Count = g.convsize;
      result = TimeConventional(req);
      break;
    case 3:
      resetRWRanges();
      req.Ptr = FarPtr{0, 0xF000};
      req.Count = 16;
      result = TimeConventional(req);
      break;
    default: {
      resetRWRanges();
      req.Count = 0;
      req.Ptr = GetVidPtr(kind == 4, &req.Count);
      if (req.Ptr.IsNull()) return StringOf(49);
      result = TimeConventional(req);
      break;
    }
  }
  if (result == 0) *rate = req.Rate;
  return result;
}

uint32_t TimeConventional(TimeReq& req) {
  MemtimData& g = Globals();
  req.Method = 2;
  if (req.Flags & 1)
    fnReadTest(req, g.nTimings);
  else
    fnWriteTest(req, g.nTimings, kPattern);
  const uint32_t blocks = uint16_t(req.Count);
  req.Rate = RateOf(sumtimings(g.nTimings, blocks), blocks);
  return 0;
}

namespace {

// One range of extended memory, `blocks` blocks from `start`, and its rate.
uint32_t TimeRange(TimeReq& req, uint32_t start, uint32_t blocks, bool write) {
  req.LinAddr = start;
  uint64_t sum = 0;
  uint32_t timed = 0;
  if (const uint32_t error = ChunkLoop(req, blocks, write, &sum, &timed)) return error;
  req.Rate = RateOf(sum, timed);
  return 0;
}

}  // namespace

uint32_t DoFullReadTests(TimeReq& req) {
  const MemtimData& g = Globals();
  return TimeRange(req, g.userReadStart, BlocksOf(g.userReadStart, g.userReadEnd), false);
}

uint32_t DoFullWriteTests(TimeReq& req) {
  const MemtimData& g = Globals();
  const uint32_t blocks = g.bDoWrite == 1 ? BlocksOf(g.userWriteStart, g.userWriteEnd) : 0;
  return TimeRange(req, g.userWriteStart, blocks, true);
}

uint32_t DoXMSWriteTests(TimeReq& req, XMSLockEntry* table, uint16_t n) {
  uint64_t sum = 0;
  uint32_t timed = 0;
  for (uint16_t i = 0; i < n; ++i) {
    req.LinAddr = table[i].Base;
    const uint32_t blocks = uint32_t(table[i].SizeKB) * 1024 / kBlockBytes;
    if (const uint32_t error = ChunkLoop(req, blocks, true, &sum, &timed)) return error;
  }
  req.Rate = RateOf(sum, timed);
  return 0;
}

uint32_t fnReadTest(TimeReq& req, uint16_t* results) { return fnWriteTest(req, results, 0); }

uint32_t fnWriteTest(TimeReq& req, uint16_t* results, uint16_t pattern) {
  std::memset(results, 0, kTimings * sizeof(uint16_t));
  if (req.Method == 1) return maperr(timemem(req.LinAddr, req.Count, results, req.Flags, pattern));
  conv_timemem(req.Ptr, req.Count, results, req.Flags, pattern);
  return 0;
}

uint32_t sumtimings(const uint16_t* results, uint32_t blocks) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < blocks && i < uint32_t(kTimings); ++i)
    if (results[i] != 0xFFFF) sum += results[i];
  return sum;
}

uint64_t averagetimings(uint64_t sum, uint32_t blocks) {
  if (sum == 0) return 0;
  return uint64_t(488782816) * 10 * blocks / sum / 1024;
}

bool HasExtendedMemory() {
  const MemtimData& g = Globals();
  return g.processor >= 6 && (g.lCMOSExt != 0 || g.lBiosExtMem != 0);
}

uint32_t maperr(uint16_t code) {
  switch (code) {
    case 1: return StringOf(42);
    case 2: return StringOf(43);
    case 3: return StringOf(44);
    case 4: return StringOf(45);
    default: return 0;
  }
}

uint16_t XMS_largestfree() {
  uint16_t total = 0, largest = 0, hma = 0;
  return XMS_QUERYFREE(&total, &largest, &hma) == 0 ? largest : 0;
}

uint16_t XMS_alloclock(XMSLockEntry& entry) {
  const uint16_t size = XMS_largestfree();
  if (size == 0) return 1;
  uint16_t handle = 0;
  if (XMS_ALLOCEXTMEM(size, &handle) != 0) return 1;
  const uint32_t base = XMS_LOCK(handle);
  if (base == 0) {
    XMS_FREEEXTMEM(handle);
    return 1;
  }
  entry.Base = base;
  entry.SizeKB = size;
  entry.Handle = handle;
  return 0;
}

uint16_t XMS_loadlocktable(XMSLockEntry* table) {
  MemtimData& g = Globals();
  uint16_t n = 0;
  XMS_NUMHANDLES(&n);
  if (n == 0 || table == nullptr) return 0;
  uint16_t i = 0;
  for (; i < n; ++i) {
    XMSLockEntry& e = table[i];
    if (XMS_alloclock(e) != 0) break;
    const uint32_t start = e.Base;
    const uint32_t end = e.Base + uint32_t(e.SizeKB) * 1024;
    if (end <= g.userReadStart || start >= g.userReadEnd) {
      e.SizeKB = 0;
      continue;
    }
    if (start < g.userReadStart) {
      e.SizeKB = uint16_t(e.SizeKB - (g.userReadStart - start) / 1024);
      e.Base = g.userReadStart;
    }
    if (end > g.userReadEnd) e.SizeKB = uint16_t(e.SizeKB - (end - g.userReadEnd) / 1024);
  }
  return i;
}

uint16_t XMS_unloadlocktable(XMSLockEntry* table, uint16_t n) {
  uint16_t released = 0;
  for (uint16_t i = 0; i < n; ++i) {
    if (XMS_UNLOCK(table[i].Handle) != 0) continue;
    if (XMS_FREEEXTMEM(table[i].Handle) != 0) continue;
    table[i].SizeKB = 0;
    ++released;
  }
  return uint16_t(n - released);
}

}  // namespace vt::memtim
