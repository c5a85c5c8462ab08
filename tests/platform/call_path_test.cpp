#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/host_thread.h"
#include "platform/machine.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

int g_calls[3];
void First(Regs&) { ++g_calls[0]; }
void Second(Regs&) { ++g_calls[1]; }
void Third(Regs&) { ++g_calls[2]; }

// A far address that was called once is called again after it changed: another
// function registered there, its segment dropped, a vector moved away and back.
TEST(CallPathTest, ResolvedAddressesFollowEveryChange) {
  MachineProfile p;
  p.virtual_clock = true;
  auto m = Machine::Create(p);
  CodeTable& code = m->code();
  constexpr FarProc kAt{0x10, 0x2000};
  Regs r;

  code.RegisterAt(kAt, First);
  EXPECT_TRUE(code.FarCall<InterruptHandler>(kAt, r));
  code.RegisterAt(kAt, Second);
  EXPECT_TRUE(code.FarCall<InterruptHandler>(kAt, r));
  EXPECT_EQ(code.Resolve<void(int)>(kAt), nullptr);  // another type at that address
  code.AddSegment(kAt.seg);
  code.RemoveSegment(kAt.seg);
  EXPECT_FALSE(code.FarCall<InterruptHandler>(kAt, r));
  EXPECT_EQ(g_calls[0], 1);
  EXPECT_EQ(g_calls[1], 1);

  const uint8_t kVector = 0x60;
  m->SetBuiltinHandler(kVector, First);
  m->Int(kVector, r);
  code.RegisterAt(kAt, Third);
  m->SetVector(kVector, kAt);  // hooked
  m->Int(kVector, r);
  m->SetVector(kVector, FarProc{0x20, 0x3000});  // another program's hook: the built-in runs
  m->Int(kVector, r);
  m->SetVector(kVector, Machine::BuiltinVector(kVector));
  m->SetBuiltinHandler(kVector, Second);
  m->Int(kVector, r);
  EXPECT_EQ(g_calls[0], 3);
  EXPECT_EQ(g_calls[1], 2);
  EXPECT_EQ(g_calls[2], 1);

  // INT 21h goes to the DOS kernel directly only while the kernel is its built-in
  // handler: a replacement (as a harness that silences every vector sets) runs instead.
  r.ax = 0x3000;  // DOS version
  m->Int(0x21, r);
  EXPECT_NE(r.ax, 0x3000);
  m->SetBuiltinHandler(0x21, Third);
  r.ax = 0x3000;
  m->Int(0x21, r);
  EXPECT_EQ(r.ax, 0x3000);
  EXPECT_EQ(g_calls[2], 2);
}

// The timer thread keeps no share of the program's descriptors: a file opened later is
// not in its table, and a file closed by the program is released at once.
TEST(CallPathTest, TimerThreadHoldsNoneOfTheProgramsFiles) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  auto m = Machine::Create(MachineProfile{});
  const fs::path tasks = "/proc/self/task";
  const std::string self = std::to_string(syscall(SYS_gettid));
  auto timer_descriptors = [&] {
    for (const auto& task : fs::directory_iterator(tasks))
      if (task.path().filename() != self) return std::distance(fs::directory_iterator(task.path() / "fd"), {});
    return std::ptrdiff_t(-1);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (timer_descriptors() > 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_LE(timer_descriptors(), 3);  // the standard streams at most

  close(pipe_fds[1]);
  pollfd reader{pipe_fds[0], POLLIN, 0};
  ASSERT_EQ(poll(&reader, 1, 2000), 1);
  EXPECT_TRUE(reader.revents & POLLHUP);
  close(pipe_fds[0]);
}

// A helper thread keeps the descriptors it names and loses the others, and leaves the
// signals (whose handlers may write to the program's descriptors) to other threads.
TEST(CallPathTest, AHelperThreadKeepsWhatItNames) {
  int kept[2], dropped[2];
  ASSERT_EQ(pipe(kept), 0);
  ASSERT_EQ(pipe(dropped), 0);
  char byte = 0;
  bool dropped_open = true, takes_sigint = true;
  std::thread helper([&] {
    LeaveDescriptorTable({kept[0]});
    dropped_open = fcntl(dropped[0], F_GETFD) >= 0;
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    takes_sigint = !sigismember(&blocked, SIGINT);
    if (read(kept[0], &byte, 1) != 1) byte = 0;
  });
  ASSERT_EQ(write(kept[1], "k", 1), 1);
  helper.join();
  EXPECT_EQ(byte, 'k');
  EXPECT_FALSE(dropped_open);
  EXPECT_FALSE(takes_sigint);
  for (int fd : {kept[0], kept[1], dropped[0], dropped[1]}) EXPECT_EQ(close(fd), 0);  // still the program's
}

}  // namespace
}  // namespace vt
