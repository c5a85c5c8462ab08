#pragma once
#include <cstdint>
#include <vector>

namespace vt {

class HardDisk;
class Machine;

// The period clock's view of DOS file transfers on drive C:, the first BIOS hard disk.
// A file's data lies in contiguous sectors from the first sector of cylinder 1 (a
// freshly formatted disk holding the one file; the directory and FAT updates stay in
// DOS's buffers and are not timed). As DOS 3 does it, the whole sectors a request
// covers go between the disk and the caller's memory in one transfer, and a part of a
// sector goes through one of DOS's sector buffers: a buffer already holding the sector
// costs no disk access, one that must be taken over is written back first when a write
// left it changed, and a part written to a sector at or past the file's end needs no
// read. Costs: the DOS call's own (period_services), the bytes moved through buffers,
// an INT 13h per disk transfer, and the drive's mechanics (HardDisk::Transfer).
class DosPeriodDisk {
 public:
  static constexpr uint32_t kSectorBytes = 512;
  static constexpr uint32_t kBuffers = 10;  // BUFFERS=10, as a hard disk machine's CONFIG.SYS had it

  // The drive and the sector of a file's first byte.
  void Reset(HardDisk* disk, uint32_t first_lba) {
    disk_ = disk;
    first_lba_ = first_lba;
    buffers_.clear();
  }

  // Charges a read (or write) of `bytes` at `position` of a file of `file_bytes` (before
  // a write).
  void Read(Machine& machine, uint64_t position, uint32_t bytes);
  void Write(Machine& machine, uint64_t position, uint32_t bytes, uint64_t file_bytes);
  // Writes back the changed buffers (a close or a commit).
  void Flush(Machine& machine);
  // Opening a file reads its directory sector, after an average seek.
  void Open(Machine& machine);

 private:
  struct Buffer {
    uint32_t sector;
    bool dirty;
  };
  // A read or write of `bytes` at `position` of a file of `file_bytes`.
  void Move(Machine& machine, uint64_t position, uint32_t bytes, bool writing, uint64_t file_bytes);
  void DiskTransfer(Machine& machine, uint32_t lba, uint32_t count, bool writing);
  // The buffer of file sector `sector`, brought in (read from the disk unless `fresh`).
  Buffer& BufferFor(Machine& machine, uint32_t sector, bool fresh);

  HardDisk* disk_ = nullptr;
  uint32_t first_lba_ = 0;
  std::vector<Buffer> buffers_;  // most recently used last
};

}  // namespace vt
