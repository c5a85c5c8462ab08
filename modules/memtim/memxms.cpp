// The XMS layer: one routine per driver function, through the driver's far entry.
#include "modules/memtim/memtim.h"
#include "platform/machine.h"

namespace vt::memtim {
namespace {

// When FarCall returns false, the registers are set as for a refused function, AX = 0 and BL =
// 80h, so callers need no separate path.
void CallEntry(Regs& r) {
  if (!Machine::Current().code().FarCall<InterruptHandler>(Globals().XmsEntry, r)) r.ax = 0, r.set_bl(0x80);
}

// XMS_CALL: AH set by the caller, AL cleared; 0 when the driver answers AX = 1, else 1
// with BL kept in xmserror.
uint16_t XmsCall(Regs& r) {
  r.set_al(0);
  CallEntry(r);
  Machine::Current().EnableInterrupts();
  if (r.ax == 1) return 0;
  // Written on failure only; a success leaves the previous code in place.
  Globals().xmserror = r.bl();
  return 1;
}

uint16_t Simple(uint8_t function, uint16_t dx = 0) {
  Regs r;
  r.set_ah(function);
  r.dx = dx;
  return XmsCall(r);
}

}  // namespace

// Returns 0 when a driver answers. It has to succeed before the other routines run, because it
// stores the XmsEntry that CallEntry uses.
uint16_t XMS_PRESENT() {
  Machine& m = Machine::Current();
  Regs r;
  r.ax = 0x4300;
  m.Int(0x2F, r);
  if (r.al() != 0x80) return 1;
  r.ax = 0x4310;
  m.Int(0x2F, r);
  Globals().XmsEntry = FarProc{r.bx, r.es};
  return 0;
}

uint16_t XMS_VERSION(uint16_t* version, uint16_t* revision, uint16_t* hma) {
  Regs r;
  // AX brings back the version number here, not 1 for success, so XmsCall's test would take a good
  // answer for a failure.
  CallEntry(r);
  *version = r.ax;
  *revision = r.bx;
  *hma = r.dx;
  return r.ax == 0 ? 1 : 0;
}

uint16_t XMS_ALLOCHMA(uint16_t bytes) { return Simple(0x01, bytes); }

// Hands back the driver's AX unchanged: 1 means freed, the reverse of the routines built on
// XmsCall, and xmserror is not updated.
uint16_t XMS_FREEHMA() {
  Regs r;
  r.set_ah(0x02);
  CallEntry(r);
  return r.ax;
}

uint16_t XMS_GLOBALENABLEA20() { return Simple(0x03); }
uint16_t XMS_GLOBALDISABLEA20() { return Simple(0x04); }
uint16_t XMS_LOCALENABLEA20() { return Simple(0x05); }
uint16_t XMS_LOCALDISABLEA20() { return Simple(0x06); }

uint16_t XMS_QUERYA20(uint16_t* state) {
  Regs r;
  r.set_ah(0x07);
  CallEntry(r);
  *state = r.ax;
  // AX = 0 alone just means the A20 line is off; only a nonzero BL beside it marks a failure.
  if (r.ax == 0 && r.bl() != 0) {
    Globals().xmserror = r.bl();
    return 1;
  }
  return 0;
}

uint16_t XMS_QUERYFREE(uint16_t* total, uint16_t* largest, uint16_t* hma) {
  Regs r;
  r.set_ah(0x08);
  // Cleared so that a driver which leaves BL alone on success is not read as reporting an error.
  r.bx = 0;
  CallEntry(r);
  *largest = r.ax;
  *total = r.dx;
  const bool not_implemented = r.bl() == 0x80;
  if (r.bl()) Globals().xmserror = r.bl();
  *hma = 0;
  // The HMA's state is found by claiming it and giving it straight back; a refusal here replaces
  // the xmserror stored above.
  if (XMS_ALLOCHMA(0xFFFF) == 0) {
    *hma = 1;
    XMS_FREEHMA();
  }
  return not_implemented ? 1 : 0;
}

uint16_t XMS_ALLOCEXTMEM(uint16_t kb, uint16_t* handle) {
  Regs r;
  r.set_ah(0x09);
  r.dx = kb;
  if (XmsCall(r)) return 1;
  *handle = r.dx;
  return 0;
}

uint16_t XMS_FREEEXTMEM(uint16_t handle) { return Simple(0x0A, handle); }

uint16_t XMS_MOVEMEM(FarPtr move_record) {
  Regs r;
  r.set_ah(0x0B);
  r.ds = move_record.seg;
  r.si = move_record.off;
  return XmsCall(r);
}

uint32_t XMS_LOCK(uint16_t handle) {
  Regs r;
  r.set_ah(0x0C);
  r.dx = handle;
  if (XmsCall(r)) return 0;
  // DX holds the high half: DX = 0011h and BX = 0000h give 00110000h. 0 is kept for failure.
  return uint32_t(r.dx) << 16 | r.bx;
}

uint16_t XMS_UNLOCK(uint16_t handle) { return Simple(0x0D, handle); }

uint16_t XMS_GETHANDLEINFO(uint16_t handle, uint16_t* locks, uint16_t* free_handles, uint16_t* kb) {
  Regs r;
  r.set_ah(0x0E);
  r.dx = handle;
  if (XmsCall(r)) return 1;
  *locks = r.bh();
  *free_handles = r.bl();
  *kb = r.dx;
  return 0;
}

uint16_t XMS_REALLOC(uint16_t handle, uint16_t kb) {
  Regs r;
  r.set_ah(0x0F);
  r.dx = handle;
  r.bx = kb;
  return XmsCall(r);
}

uint16_t XMS_ALLOCUMB(uint16_t paragraphs, uint16_t* segment, uint16_t* size) {
  Regs r;
  r.set_ah(0x10);
  r.dx = paragraphs;
  const uint16_t failed = XmsCall(r);
  // The segment is stored only on success, but the size always, since a refused request returns
  // the largest free block in DX, which XMS_UMBAVAIL relies on.
  if (!failed) *segment = r.bx;
  *size = r.dx;
  return failed;
}

uint16_t XMS_FREEUMB(uint16_t segment) { return Simple(0x11, segment); }

uint16_t XMS_NUMHANDLES(uint16_t* count) {
  uint16_t handle = 0;
  uint16_t n = 0;
  if (XMS_ALLOCEXTMEM(1, &handle) == 0) {
    Regs r;
    r.set_ah(0x0E);
    r.dx = handle;
    CallEntry(r);
    const uint16_t reported = r.ax == 1 ? r.bl() : 0;
    XMS_FREEEXTMEM(handle);
    // The driver counts free handles while the probe block holds one, hence the 1 added: 31
    // reported gives 32.
    n = reported ? uint16_t(reported + 1) : 0;
  }
  *count = n;
  Globals().XmsHandles = n;
  return n;
}

uint16_t XMS_GETFREEHANDLES(uint16_t* count) {
  uint16_t handle = 0;
  *count = 0;
  if (XMS_ALLOCEXTMEM(1, &handle) != 0) return 0;
  uint16_t locks = 0, free_handles = 0, kb = 0;
  *count = 1;
  if (XMS_GETHANDLEINFO(handle, &locks, &free_handles, &kb) == 0) *count = uint16_t(*count + free_handles);
  XMS_FREEEXTMEM(handle);
  return *count;
}

uint16_t XMS_UMBAVAIL(uint16_t* total, uint16_t* largest) {
  uint16_t segment = 0, size = 0;
  if (XMS_ALLOCUMB(0xFFFF, &segment, &size) == 0) return 1;  // never granted
  uint8_t code = Globals().xmserror;
  if (code == 0xB1 || code == 0x80) return 1;
  *largest = size;
  uint32_t sum = 0;
  uint16_t kept[64];
  int n = 0;
  uint16_t ask = size;
  for (int tries = 0; tries < 256 && n < 64; ++tries) {
    if (XMS_ALLOCUMB(ask, &segment, &size) == 0) {
      sum += size;
      kept[n++] = segment;
      // Asking for the impossible FFFFh again makes the driver name the next largest block. With
      // 800h and 200h paragraphs free, the grants are 800h, then 200h, for a sum of A00h.
      ask = 0xFFFF;
      continue;
    }
    code = Globals().xmserror;
    if (code == 0xB1 || code == 0x80) break;
    ask = size;  // B0h: the next largest size
  }
  // The blocks were held so that none was counted twice; now they all go back.
  for (int i = 0; i < n; ++i) XMS_FREEUMB(kept[i]);
  *total = uint16_t(sum);
  return 0;
}

uint16_t XMS_ERR() { return Globals().xmserror; }

}  // namespace vt::memtim
