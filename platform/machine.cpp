#include "platform/machine.h"

#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "platform/bios/bios_data_area.h"
#include "platform/bios/bios_disk.h"
#include "platform/bios/bios_equipment.h"
#include "platform/bios/bios_keyboard.h"
#include "platform/bios/bios_system.h"
#include "platform/bios/bios_timer.h"
#include "platform/bios/bios_video.h"
#include "platform/bios/ram_disk.h"
#include "platform/board.h"
#include "platform/board_map.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/drive_volumes.h"
#include "platform/host_thread.h"
#include "platform/memory/shared_machine_state.h"
#include "platform/ownership/machine_ownership.h"
#include "platform/runtime/program_files.h"

namespace vt {

Machine* current_machine = nullptr;

namespace {

[[gnu::tls_model("initial-exec")]] thread_local uint16_t t_ds = 0;

// Seconds since local midnight and the local date, now.
void LocalNow(double* seconds, int* y, unsigned* mo, unsigned* d) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  *seconds = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + ts.tv_nsec / 1e9;
  *y = tm.tm_year + 1900;
  *mo = unsigned(tm.tm_mon + 1);
  *d = unsigned(tm.tm_mday);
}

}  // namespace

Machine::Machine(MachineMemory memory, const MachineProfile& profile, bool owner, const std::string& scratch_root)
    : memory_(std::move(memory)),
      clock_(memory_.state()),
      dos_(std::make_unique<DosKernel>(*this)),
      faults_(profile.faults),
      profile_(profile),
      owner_(owner),
      mcb_(memory_, kFirstMcb),
      drives_(std::make_unique<DriveMap>(profile.drives, scratch_root)),
      bus_(memory_),
      processor_(ProcessorModel::FromName(profile.processor).value_or(ProcessorModel(ProcessorModel::k80486))),
      protected_mode_(*this, processor_, profile.virtual_8086),
      board_(std::make_unique<Board>(profile_, memory_, clock_, cmos_extended_kb(), owner)) {
  if (current_machine) throw std::logic_error("a process has one machine");
  current_machine = this;
  if (!processor_.has_hma()) memory_.WrapAtOneMiB();
  faults_.ShareFired(memory_.state().faults_fired_in_children, SharedMachineState::kSharedFaults, owner_);
  BuildBoard(*this, *board_);
  if (owner_) LayOutMemory();
}

std::unique_ptr<Machine> Machine::Create(const MachineProfile& requested) {
  MachineProfile profile = requested;
  // The memory is what the processor addresses: more would wrap on its bus.
  CutMemoryToProcessor(profile);
  // Hard disks whose backing and drives whose volume cannot be read stop the machine
  // before it starts.
  if (const std::string error = bios_disk::CheckDisks(profile); !error.empty()) throw std::runtime_error(error);
  if (const std::string error = drive_volumes::CheckVolumes(profile); !error.empty()) throw std::runtime_error(error);
  // Scratch directories for drives without a path (and the scratch volumes of drives
  // without a volume), and a lock on every drive directory.
  auto ownership = std::make_unique<MachineOwnership>(profile.drives);
  MachineMemory memory(profile.extended_kb * 1024u);
  // On the real clock guest memory is there from the start, as on a PC: no first-touch
  // page faults inside a timed access (best effort: an older kernel lacks the advice).
#ifdef MADV_POPULATE_WRITE
  if (!profile.virtual_clock) madvise(memory.base(), memory.size(), MADV_POPULATE_WRITE);
#endif
  SharedMachineState& s = memory.state();
  s.clock_mode = profile.period_clock ? 2 : profile.virtual_clock ? 1 : 0;
  s.period_cpu_hz = profile.PeriodHz();
  if (const auto model = ProcessorModel::FromName(profile.processor); model && profile.dram_refresh.value_or(true))
    s.period_refresh_clocks = PeriodClock::RefreshClocks(model->kind());
  s.epoch_ns = MachineClock::HostMonotonicNs();
  s.owner_pid = getpid();
  memory.SetProfileText(profile.ToToml());
  std::unique_ptr<Machine> m(new Machine(std::move(memory), profile, true, ownership->scratch_root()));
  m->ownership_ = std::move(ownership);
  if (!profile.virtual_clock) m->StartTimer();
  return m;
}

std::unique_ptr<Machine> Machine::AttachInherited() {
  const char* fd_text = std::getenv(kMachineFdVariable);
  if (!fd_text || !*fd_text) return nullptr;
  char* end = nullptr;
  const long fd = std::strtol(fd_text, &end, 10);
  if (*end != 0 || fd < 0 || fd > 65535) return nullptr;
  MachineMemory memory = MachineMemory::Attach(int(fd));
  std::string error;
  auto profile = ParseMachineProfile(memory.ProfileText(), &error);
  if (!profile) throw std::runtime_error("inherited machine: " + error);
  EndWithParent();
  std::unique_ptr<Machine> m(new Machine(std::move(memory), *profile, false, std::string()));
  if (const char* psp = std::getenv(kPspVariable)) {
    const unsigned long seg = std::strtoul(psp, &end, 16);
    if (*end == 0 && seg > 0 && seg < McbChain::kEndSegment) m->psp_ = uint16_t(seg);
  }
  if (m->psp_ == 0) m->psp_ = m->mcb_.Allocate(16, 0xFFFF).value;
  m->code_.AddSegment(m->psp_);
  // The child keeps its clock ticking itself: it must not stop with the owner's thread.
  if (!profile->virtual_clock) m->StartTimer();
  return m;
}

std::unique_ptr<Machine> Machine::ForProgram() {
  if (auto m = AttachInherited()) return m;
  return Create(MachineProfile{});
}

void Machine::NoMachine() { throw std::logic_error("no machine in this process"); }

Machine::~Machine() {
  StopTimer();
  current_machine = nullptr;
}

void Machine::LayOutMemory() {
  for (int n = 0; n < 256; ++n) SetVector(uint8_t(n), BuiltinVector(uint8_t(n)));
  memory_.Write<uint16_t>(bda::kEquipment, bios_equipment::EquipmentWord(profile_));
  memory_.Write<uint16_t>(bda::kMemorySizeKb, 640);
  // The start mode is one the active adapter has: the InColor reports a colour display
  // but has only the monochrome text mode.
  const bool mono_start = MonochromeDisplay(profile_) || !board_->video.active().SupportsMode(0x03);
  bios_video::SetMode(*this, mono_start ? 0x07 : 0x03);
  bios_keyboard::ResetBuffer(*this);

  double seconds;
  int y;
  unsigned mo, d;
  LocalNow(&seconds, &y, &mo, &d);
  if (!profile_.start_time.empty()) {
    int h = 0, mi = 0, s = 0;
    std::sscanf(profile_.start_time.c_str(), "%d:%d:%d", &h, &mi, &s);
    seconds = h * 3600.0 + mi * 60.0 + s;
  }
  bios_timer::WriteTickCount(*this, bios_timer::TicksForSecondOfDay(seconds));
  memory_.Write<uint8_t>(bda::kMidnightFlag, 0);
  memory_.state().dos_day = DosDayForDate(y, mo, d);

  // BIOS ROM: date and model byte (AT class).
  const uint32_t rom = uint32_t(kBiosRomSegment) * 16;
  const char kDate[] = "06/12/92";
  for (int i = 0; i < 8; ++i) memory_.Write<char>(rom + 0xFFF5 + i, kDate[i]);
  memory_.Write<uint8_t>(rom + 0xFFFE, 0xFC);

  mcb_.Format();
  psp_ = mcb_.Allocate(16, 0xFFFF).value;
  code_.AddSegment(psp_);
  if (profile_.ramdisk_kb) ram_disk::LayOut(*this, profile_.ramdisk_kb);
}

Pit& Machine::pit() { return board_->pit; }
Pic& Machine::pic() { return board_->pic; }
Keyboard& Machine::keyboard() { return board_->keyboard; }
VideoSystem& Machine::video() { return board_->video; }
Cmos& Machine::cmos() { return board_->cmos; }
KeyboardController& Machine::keyboard_controller() { return board_->keyboard_controller; }
SystemControlPort& Machine::system_control_port() { return board_->system_control_port; }
XmsDriver* Machine::xms() { return board_->xms.get(); }

uint16_t Machine::cmos_extended_kb() const {
  return uint16_t(profile_.cmos_extended_kb.value_or(std::min<uint32_t>(profile_.extended_kb + 64, 0xFFFF)));
}

uint16_t Machine::bios_extended_kb() const {
  if (board_->xms) return 0;  // the XMS driver has taken all of it through INT 15h
  return uint16_t(profile_.bios_extended_kb.value_or(cmos_extended_kb()));
}

void Machine::PulseReset() {
  protected_mode_.Reset();
  board_->pic.SetVectorBases(0x08, 0x70);
  bios_system::ResumeAfterReset(*this);
}

FarProc Machine::Vector(uint8_t n) { return memory_.Read<FarProc>(uint32_t(n) * 4); }
void Machine::SetVector(uint8_t n, FarProc handler) { memory_.Write<FarProc>(uint32_t(n) * 4, handler); }

void Machine::SetBuiltinHandler(uint8_t n, InterruptHandler* handler) {
  code_.RegisterAt(BuiltinVector(n), handler);
  builtin_handlers_[n].store(handler, std::memory_order_release);
  if (n == kDosVector) dos_builtin_.store(handler == DosCall, std::memory_order_release);
}

void Machine::IntThroughCodeTable(uint8_t n, FarProc vector, Regs& regs) {
  // A vector this process cannot resolve (another program's hook) falls back to the
  // built-in handler of that vector.
  if (!code_.FarCall<InterruptHandler>(vector, regs))
    code_.FarCall<InterruptHandler>(BuiltinVector(n), regs);
}

void Machine::DisableInterrupts() {
  std::lock_guard lock(irq_mutex_);
  interrupts_enabled_ = false;
}

void Machine::EnableInterrupts() {
  interrupts_enabled_ = true;
  if (clock_.IsVirtual()) DeliverDueTimerInterrupts();
}

void Machine::AdvanceClock(uint64_t pit_counts) {
  clock_.Advance(pit_counts);
  DeliverDueTimerInterrupts();
}

void Machine::SetVirtualClockStep(uint32_t microseconds) {
  const uint64_t counts = std::max<uint64_t>(1, uint64_t(microseconds) * MachineClock::kPitHz / 1000000u);
  memory_.state().virtual_counts_per_read = counts;
  memory_.state().virtual_counts_per_call = counts;
}

void Machine::ChargePeriodCycles(uint64_t cycles) {
  if (const uint64_t counts = PeriodClock(memory_.state()).Charge(cycles)) AdvanceClock(counts);
}

void Machine::ChargePeriodTime(uint64_t nanoseconds) {
  if (const uint64_t counts = PeriodClock(memory_.state()).ChargeTime(nanoseconds)) AdvanceClock(counts);
}

void Machine::AdvanceToTickBoundary() {
  if (!clock_.IsVirtual()) return;
  if (clock_.IsPeriod()) {
    PeriodClock(memory_.state()).DropFraction();
    bios_disk::ParkHeads();
  }
  if (const uint64_t into = clock_.PitCounts() % MachineClock::kCountsPerTick)
    AdvanceClock(MachineClock::kCountsPerTick - into);
}

void Machine::VirtualClockRead() {
  if (!clock_.IsVirtual()) return;
  if (const uint64_t step = memory_.state().virtual_counts_per_read.load()) AdvanceClock(step);
}

void Machine::VirtualClockCall() {
  if (!clock_.IsVirtual()) return;
  if (const uint64_t step = memory_.state().virtual_counts_per_call.load()) AdvanceClock(step);
}

void Machine::DeliverDueTimerInterrupts() {
  std::lock_guard lock(irq_mutex_);
  auto& delivered = memory_.state().irq0_delivered;
  const uint64_t due = clock_.PitCounts() / MachineClock::kCountsPerTick;
  // The owner and every attached program run a timer; each tick is claimed once.
  uint64_t next = delivered.load();
  while (next < due && interrupts_enabled_ && !board_->pic.Irq0Masked()) {
    if (!delivered.compare_exchange_weak(next, next + 1)) continue;
    ++next;
    Regs regs;
    Int(board_->pic.Irq0Vector(), regs);
  }
}

void Machine::StartTimer() {
  timer_ = std::thread([this] {
    LeaveDescriptorTable();
    auto& delivered = memory_.state().irq0_delivered;
    while (!timer_stop_) {
      const int64_t due_ns = clock_.HostNsAt((delivered.load() + 1) * MachineClock::kCountsPerTick);
      // Sleep in short pieces so that stopping is prompt.
      const int64_t now = MachineClock::HostMonotonicNs();
      const int64_t wake = std::min(due_ns, now + 20'000'000);
      timespec ts{time_t(wake / 1000000000), long(wake % 1000000000)};
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
      DeliverDueTimerInterrupts();
    }
  });
}

void Machine::StopTimer() {
  timer_stop_ = true;
  if (timer_.joinable()) timer_.join();
}

void Machine::DosCall(Regs& r) { Current().dos().Dispatch(r); }

uint16_t Machine::ds() { return t_ds; }
void Machine::set_ds(uint16_t segment) { t_ds = segment; }

std::string Machine::ProgramDirectory() { return ProgramFiles::OfThisProcess().programs; }

}  // namespace vt
