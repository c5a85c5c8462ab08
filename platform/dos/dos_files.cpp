// DOS file handle functions: 3Ch create, 3Dh open, 3Eh close, 3Fh read, 40h write,
// 41h delete, 42h seek. Every read or write is one host call on the file's descriptor,
// with no buffering between. Faults "disk.read" and "disk.write" raise a critical
// error (their code as the error code; read or write fault when 0). Only regular files
// open (a link to one is followed, a FIFO or device refused). Closing commits a
// written file to the disk, and a created file's name in its directory; a commit that
// fails (or the fault "disk.commit") fails the close.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <optional>
#include <string>

#include "platform/dos/created_files.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/dos_file_handles.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_kernel.h"
#include "platform/dos/dos_period_disk.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/host_file_calls.h"
#include "platform/bios/bios_disk.h"
#include "platform/devices/hard_disk.h"
#include "platform/machine.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/result_note.h"
#include "platform/time/period_services.h"

namespace vt {
namespace {

constexpr uint16_t kFileNotFound = 2, kPathNotFound = 3, kTooManyOpenFiles = 4,
                   kAccessDenied = 5, kInvalidHandle = 6, kInvalidAccess = 12;
constexpr uint32_t kMaxName = 128;

DosFileHandles g_handles;  // this process's
DosPeriodDisk g_period_disk;  // the period clock's drive C:

using period_services::Service;

// Period clock: drive C: on the first BIOS hard disk has its sectors timed; files on
// other drives (RAM disks, host directories without a disk) cost DOS's work and the
// copy of their bytes.
bool OnPeriodDisk(char drive) { return drive == 'C' && bios_disk::Disk(bios_disk::kFirstHardDisk); }

// A file opened on C: starts the model afresh: its data at cylinder 1, the buffers
// written back and emptied.
[[gnu::noinline]] void ChargeOpen(Machine& m, char drive) {
  if (!OnPeriodDisk(drive)) return period_services::Charge(m, Service::kDosOpen);
  HardDisk* disk = bios_disk::Disk(bios_disk::kFirstHardDisk);
  g_period_disk.Flush(m);
  g_period_disk.Reset(disk, uint32_t(disk->heads()) * disk->sectors());
  g_period_disk.Open(m);
}

[[gnu::noinline]] void ChargeTransfer(Machine& m, const DosFileHandles::File& f, uint64_t position, uint32_t bytes,
                                      bool writing, uint64_t file_bytes) {
  if (!OnPeriodDisk(f.drive)) {
    period_services::Charge(m, Service::kDosTransfer);
    constexpr uint32_t kSector = DosPeriodDisk::kSectorBytes;
    if (bytes) period_services::Charge(m, Service::kDosSectors, (position + bytes - 1) / kSector - position / kSector + 1);
    return period_services::Charge(m, Service::kDosBufferCopy, bytes);
  }
  if (writing) g_period_disk.Write(m, position, bytes, file_bytes);
  else g_period_disk.Read(m, position, bytes);
}

uint64_t FileBytes(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? uint64_t(st.st_size) : 0;
}

uint16_t DosErrorOf(int error, uint16_t not_found) {
  switch (error) {
    case ENOENT: return not_found;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    default: return kAccessDenied;
  }
}

// The host path of the ASCIZ name at DS:DX on a drive that is ready; otherwise fails
// the call and returns nullopt.
std::optional<std::string> ResolveName(Machine& m, Regs& r, char* letter) {
  auto fail = [&r](uint16_t error) {
    DosKernel::Fail(r, error);
    return std::optional<std::string>();
  };
  std::string name;
  const uint32_t start = m.memory().Linear(FarPtr{r.dx, r.ds});
  for (uint32_t i = 0;; ++i) {
    if (i == kMaxName) return fail(kPathNotFound);
    const char c = m.memory().Read<char>(start + i);
    if (c == 0) break;
    name += c;
  }
  uint16_t error = 0;
  auto path = m.drives().HostPath(name, &error);
  if (!path) return fail(error);
  *letter = name.size() >= 2 && name[1] == ':' ? char(std::toupper(uint8_t(name[0])))
                                              : char('A' + m.drives().current());
  if (!critical_error::DriveReady(m, *letter)) return fail(critical_error::kFailedOnInt24);
  return path;
}

void OpenWith(Machine& m, Regs& r, int flags, bool create) {
  char letter = 0;
  const auto path = ResolveName(m, r, &letter);
  if (!path) return;
  // Only regular files: a FIFO would block the program, a device is no file of its
  // drive. The host's reason goes to the note for the program's user.
  std::string error;
  const bool made = (flags & O_CREAT) && ::access(path->c_str(), F_OK) != 0;
  const int fd = rt::OpenRegularFile(*path, flags, &error);
  if (fd >= 0 && made) created_files::Note(*path);
  if (fd < 0) {
    const int code = errno;
    if (code == EINVAL) rt::NoteHostError(error);
    return DosKernel::Fail(r, DosErrorOf(code, kFileNotFound));
  }
  if (m.clock().IsPeriod()) ChargeOpen(m, letter);
  const auto handle = g_handles.Add(fd, letter);
  if (!handle) {
    ::close(fd);
    return DosKernel::Fail(r, kTooManyOpenFiles);
  }
  g_handles.Find(*handle)->created = create;
  r.ax = *handle;
  DosKernel::Succeed(r);
}

void Create(Machine& m, Regs& r) { OpenWith(m, r, O_RDWR | O_CREAT | O_TRUNC, true); }

void Open(Machine& m, Regs& r) {
  static constexpr int kModes[] = {O_RDONLY, O_WRONLY, O_RDWR};
  const uint8_t access = r.al() & 7;
  if (access > 2) return DosKernel::Fail(r, kInvalidAccess);
  OpenWith(m, r, kModes[access], false);
}

// fsync of a file or directory; one that cannot be synchronised has nothing to commit.
bool Commit(int fd) { return ::fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS; }

bool CommitDirectory(Machine& m, char letter) {
  const auto dir = m.drives().Directory(letter);
  if (!dir) return true;
  const int fd = ::open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  ::close(fd);
  return ok;
}

void Close(Machine& m, Regs& r) {
  const DosFileHandles::File f = g_handles.Remove(r.bx);
  if (f.fd < 0) return DosKernel::Fail(r, kInvalidHandle);
  if (m.clock().IsPeriod() && f.written && OnPeriodDisk(f.drive)) g_period_disk.Flush(m);
  bool committed = !f.written || Commit(f.fd);
  if (f.created) committed = CommitDirectory(m, f.drive) && committed;
  if (f.written && m.faults().Hit("disk.commit")) committed = false;
  const bool closed = ::close(f.fd) == 0;
  if (!committed || !closed) return DosKernel::Fail(r, kAccessDenied);
  DosKernel::Succeed(r);
}

// An injected disk fault on a transfer: false when the call must fail; *ignored when
// the handler chose to go on as if the transfer had happened.
bool SurvivesDiskFault(Machine& m, const DosFileHandles::File& f, bool writing, bool* ignored) {
  *ignored = false;
  for (;;) {
    const auto code = m.faults().Hit(writing ? "disk.write" : "disk.read");
    if (!code) return true;
    const uint8_t error = uint8_t(*code ? *code : writing ? critical_error::kWriteFault : critical_error::kReadFault);
    const auto action = critical_error::Raise(m, uint8_t(f.drive - 'A'), error, critical_error::Area::kData, writing);
    if (action == critical_error::Action::kRetry) continue;
    *ignored = action == critical_error::Action::kIgnore;
    return *ignored;
  }
}

void Read(Machine& m, Regs& r) {
  DosFileHandles::File* f = g_handles.Find(r.bx);
  if (!f) return DosKernel::Fail(r, kInvalidHandle);
  bool ignored = false;
  if (!m.faults().empty() && !SurvivesDiskFault(m, *f, false, &ignored))
    return DosKernel::Fail(r, critical_error::kFailedOnInt24);
  if (ignored) {
    r.ax = r.cx;
    return DosKernel::Succeed(r);
  }
  uint8_t* buffer = m.memory().Span(FarPtr{r.dx, r.ds}, r.cx);
  const bool period = m.clock().IsPeriod();
  const off_t position = period ? ::lseek(f->fd, 0, SEEK_CUR) : 0;
  const ssize_t n = host_file::Read(f->fd, buffer, r.cx);
  if (n < 0) return DosKernel::Fail(r, kAccessDenied);
  if (period) ChargeTransfer(m, *f, uint64_t(position), uint32_t(n), false, 0);
  r.ax = uint16_t(n);
  DosKernel::Succeed(r);
}

void Write(Machine& m, Regs& r) {
  DosFileHandles::File* f = g_handles.Find(r.bx);
  if (!f) return DosKernel::Fail(r, kInvalidHandle);
  bool ignored = false;
  if (!m.faults().empty() && !SurvivesDiskFault(m, *f, true, &ignored))
    return DosKernel::Fail(r, critical_error::kFailedOnInt24);
  if (ignored) {
    r.ax = r.cx;
    return DosKernel::Succeed(r);
  }
  f->written = true;
  if (r.cx == 0) {
    // A write of no bytes sets the file's size to the current position.
    const off_t at = ::lseek(f->fd, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(f->fd, at) != 0) return DosKernel::Fail(r, kAccessDenied);
    r.ax = 0;
    return DosKernel::Succeed(r);
  }
  const uint8_t* data = m.memory().Span(FarPtr{r.dx, r.ds}, r.cx);
  const bool period = m.clock().IsPeriod();
  const off_t position = period ? ::lseek(f->fd, 0, SEEK_CUR) : 0;
  const uint64_t file_bytes = period ? FileBytes(f->fd) : 0;
  const ssize_t n = host_file::Write(f->fd, data, r.cx);
  if (n < 0 && errno != ENOSPC) return DosKernel::Fail(r, kAccessDenied);
  if (period && n > 0) ChargeTransfer(m, *f, uint64_t(position), uint32_t(n), true, file_bytes);
  // A full disk writes fewer bytes than asked, without an error.
  r.ax = uint16_t(n < 0 ? 0 : n);
  DosKernel::Succeed(r);
}

void Delete(Machine& m, Regs& r) {
  char letter = 0;
  const auto path = ResolveName(m, r, &letter);
  if (!path) return;
  if (::unlink(path->c_str()) != 0) return DosKernel::Fail(r, DosErrorOf(errno, kFileNotFound));
  created_files::Forget(*path);
  DosKernel::Succeed(r);
}

void Seek(Machine& m, Regs& r) {
  DosFileHandles::File* f = g_handles.Find(r.bx);
  if (!f) return DosKernel::Fail(r, kInvalidHandle);
  period_services::Charge(m, Service::kDosSeek);
  const uint32_t raw = uint32_t(r.cx) << 16 | r.dx;
  off_t offset;
  int whence;
  switch (r.al()) {
    case 0: offset = off_t(raw), whence = SEEK_SET; break;
    case 1: offset = off_t(int32_t(raw)), whence = SEEK_CUR; break;
    case 2: offset = off_t(int32_t(raw)), whence = SEEK_END; break;
    default: return DosKernel::Fail(r, DosKernel::kInvalidFunction);
  }
  const off_t at = host_file::Seek(f->fd, offset, whence);
  if (at < 0 || at > off_t(0xFFFFFFFF)) return DosKernel::Fail(r, DosKernel::kInvalidFunction);
  r.dx = uint16_t(uint64_t(at) >> 16);
  r.ax = uint16_t(at);
  DosKernel::Succeed(r);
}

}  // namespace

void InstallDosFiles(Machine& machine) {
  g_handles.CloseAll();
  critical_error::InstallDefaultHandler(machine);
  DosKernel& dos = machine.dos();
  dos.Register(0x3C, Create);
  dos.Register(0x3D, Open);
  dos.Register(0x3E, Close);
  dos.Register(0x3F, Read);
  dos.Register(0x40, Write);
  dos.Register(0x41, Delete);
  dos.Register(0x42, Seek);
  InstallDosDiskFree(dos);
}

}  // namespace vt
