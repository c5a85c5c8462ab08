#include "shell/terminal/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace vt {
namespace {

struct Pipe {
  int fds[2];
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
  }
  void Type(const std::string& text) { ASSERT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size())); }
  void Close() {
    close(fds[1]);
    fds[1] = -1;
  }
};

// Several lines that arrive at once are answers to as many prompts, in order.
TEST(LineReaderTest, LinesTypedAheadAreReadOneByOne) {
  Pipe p;
  LineReader reader(p.fds[0]);
  p.Type("C\r\n\n5\nlast");
  p.Close();
  for (const char* expected : {"C", "", "5", "last"}) EXPECT_EQ(reader.Read(), expected);
  EXPECT_EQ(reader.Read(), std::nullopt);
}

// A cancel while the prompt waits ends the wait without a line; typed lines still win.
TEST(LineReaderTest, ACancelEndsTheWait) {
  Pipe p;
  LineReader reader(p.fds[0]);
  std::atomic<bool> cancelled{false};
  reader.set_cancel_check([&] { return cancelled.load(); });
  p.Type("typed\n");
  EXPECT_EQ(reader.Read(), "typed");
  std::thread ctrl_c([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancelled = true;
  });
  EXPECT_EQ(reader.Read(), std::nullopt);
  ctrl_c.join();
}

}  // namespace
}  // namespace vt
