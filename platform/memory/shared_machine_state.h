#pragma once
#include <atomic>
#include <cstdint>

namespace vt {

// Machine-wide state in the hidden page after guest memory, seen by every program
// attached to the machine.
struct SharedMachineState {
  static constexpr uint32_t kMagic = 0x5A565250;  // "PRVZ"
  uint32_t magic;
  uint32_t guest_size;
  std::atomic<uint32_t> a20;
  // Clock: 0 real (host monotonic), 1 virtual (advanced by tests and fixed steps), 2
  // period (advanced by the modelled duration of what the machine does).
  uint32_t clock_mode;
  // Period clock: the processor's clock rate, Hz, and the part of a PIT count charged
  // but not yet complete, in units of 1/rate of a count.
  uint32_t period_cpu_hz;
  std::atomic<uint64_t> period_fraction;
  // Period clock: the processor clocks DRAM refresh holds the bus for every 18 PIT
  // clocks (0: none), and the part of a stretched clock carried, in units of the free
  // clocks between two refreshes.
  uint32_t period_refresh_clocks;
  std::atomic<uint64_t> period_refresh_fraction;
  // Host CLOCK_MONOTONIC at machine start, ns.
  int64_t epoch_ns;
  // PIT input clocks counted in virtual mode.
  std::atomic<uint64_t> virtual_pit_counts;
  // DOS's current date, days since 1980-01-01; advanced when DOS sees midnight.
  std::atomic<uint32_t> dos_day;
  // IRQ0s delivered so far (the owner's timer advances it).
  std::atomic<uint64_t> irq0_delivered;
  // Process id of the program that owns the machine and delivers the timer.
  int32_t owner_pid;
  // Virtual mode: PIT counts the clock moves on at every BIOS time-of-day read, so
  // timed loops in tests advance deterministically (0: only when a test advances it).
  std::atomic<uint64_t> virtual_counts_per_read;
  // Quick-run scale for minimum times (1 in a full run).
  uint32_t quick_factor;
  // Virtual mode: PIT counts the clock moves on at every DOS call (0: none).
  std::atomic<uint64_t> virtual_counts_per_call;
  // The language file the shell loaded (NUL-terminated; empty: none yet), so that every
  // copy of the loader, in each module and child, reads the same file.
  static constexpr uint32_t kLanguageFileMax = 2048;
  char language_file[kLanguageFileMax];
  // Faults that fired in attached programs (a test's child), by their place among the
  // profile's faults; the owner takes them into the test's outcome.
  static constexpr uint32_t kSharedFaults = 64;
  std::atomic<uint32_t> faults_fired_in_children[kSharedFaults];
};

}  // namespace vt
