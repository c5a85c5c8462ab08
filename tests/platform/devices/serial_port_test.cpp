// COM1: bytes sent to its transmit register reach the profile's sink.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include "platform/devices/serial_port.h"
#include "platform/machine.h"

namespace vt {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(SerialPortTest, TransmittedBytesAreAppendedToTheFileSink) {
  const std::string path = testing::TempDir() + "com1_sink.bin";
  std::filesystem::remove(path);
  MachineProfile profile;
  profile.virtual_clock = true;
  profile.com1 = SerialSink::kFile;
  profile.com1_file = path;
  {
    auto machine = Machine::Create(profile);
    IoBus& io = machine->io();
    EXPECT_EQ(io.In(0x3FD) & 0x60, 0x60);  // the transmitter is always ready
    io.Out(0x3F8, 0x21);
    io.Out(0x3FB, 0x83);  // divisor latch: these writes set the baud rate
    io.Out(0x3F8, 0x01);
    io.Out(0x3F9, 0x00);
    EXPECT_EQ(io.In(0x3F8), 0x01);
    io.Out(0x3FB, 0x03);
    io.Out(0x3F8, 0x22);
  }
  EXPECT_EQ(Contents(path), "\x21\x22");
  {
    auto machine = Machine::Create(profile);
    machine->io().Out(0x3F8, 'x');
  }
  EXPECT_EQ(Contents(path), "\x21\x22x");
}

TEST(SerialPortTest, ProfileNamesTheSink) {
  std::string error;
  auto file = ParseMachineProfile("[machine]\ncom1 = \"file\"\ncom1_file = \"/tmp/c1\"\n", &error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->com1, SerialSink::kFile);
  EXPECT_EQ(file->com1_file, "/tmp/c1");
  auto again = ParseMachineProfile(file->ToToml(), &error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->com1, SerialSink::kFile);
  EXPECT_EQ(again->com1_file, "/tmp/c1");
  EXPECT_EQ(ParseMachineProfile("[machine]\n", &error)->com1, SerialSink::kNowhere);
  EXPECT_FALSE(ParseMachineProfile("[machine]\ncom1 = \"file\"\n", &error));
  EXPECT_NE(error.find("com1_file"), std::string::npos);
  EXPECT_FALSE(ParseMachineProfile("[machine]\ncom1 = \"lpt\"\n", &error));
}

TEST(SerialPortTest, PseudoTerminalCarriesTheBytes) {
  MachineProfile profile;
  profile.virtual_clock = true;
  profile.com1 = SerialSink::kPty;
  SerialPort port(profile.com1, "", true);
  ASSERT_FALSE(port.pty_name().empty());
  const int reader = open(port.pty_name().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  port.Write(0, 0x21);
  port.Write(0, 0x22);
  char got[2] = {};
  ssize_t n = 0;
  for (int tries = 0; tries < 100 && n < 2; ++tries) {
    const ssize_t r = read(reader, got + n, size_t(2 - n));
    if (r > 0) n += r;
    else usleep(1000);
  }
  close(reader);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(got[0], 0x21);
  EXPECT_EQ(got[1], 0x22);
}

}  // namespace
}  // namespace vt
