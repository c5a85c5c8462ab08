#pragma once
// A machine with a program data segment (IlsGlobals at offset 0, as in every module),
// and language files compiled from small sources into a scratch directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lang/lngc/lng_writer.h"
#include "lang/lngc/source_parser.h"
#include "framework/msg_handler.h"
#include "platform/runtime/program.h"
#include "strings/ilsmin.h"
#include "strings/string_object.h"

namespace vt {

struct TestData {
  IlsGlobals ils;
  char buffers[256];
  MESSAGE in;
  MSG_HANDLER handler;
};
VT_ILS_GLOBALS_FIRST(TestData);

// Strings of a small file: module 0, an empty module 1, module 2, and the last module 3.
inline const char* kSmallSource = R"(country 1
module 0
0 "zero"
1 "one"
2 "two"
module 2
0 "two:0"
1 "two:1 %d"
module 3
0 "last:0"
1 "last:1"
2 "last:2"
)";

inline std::vector<uint8_t> CompileLanguage(const std::string& source) {
  std::string error;
  auto parsed = lngc::ParseSource(source, &error);
  EXPECT_TRUE(parsed) << error;
  auto file = lngc::BuildLanguageFile(*parsed, &error);
  EXPECT_TRUE(file) << error;
  return *file;
}

template <class T>
void Patch(std::vector<uint8_t>& file, size_t pos, T value) {
  std::memcpy(file.data() + pos, &value, sizeof(T));
}

class StringsTest : public testing::Test {
 protected:
  void SetUp() override { MakeMachine(MachineProfile{}); }
  void TearDown() override {
    program_.reset();
    std::filesystem::remove_all(dir_);
  }

  void MakeMachine(MachineProfile profile) {
    program_.reset();
    profile.virtual_clock = true;
    program_ = std::make_unique<rt::ProgramContext>(sizeof(TestData), Machine::Create(profile));
  }

  std::string WriteFile(const std::vector<uint8_t>& bytes, const std::string& name = "VOXSTR.LNG") {
    if (dir_.empty()) {
      char pattern[] = "/tmp/strings-test-XXXXXX";
      dir_ = mkdtemp(pattern);
    }
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  std::string WriteLanguage(const std::string& source) { return WriteFile(CompileLanguage(source)); }

  Machine& machine() { return program_->machine(); }
  TestData& data() { return machine().memory().at<TestData>(FarPtr{0, program_->data_segment()}); }
  static const char* Text(FarPtr p) { return p.IsNull() ? nullptr : Machine::Current().memory().CString(p); }
  // Free conventional memory, to see that objects give back all they took.
  uint16_t LargestFree() { return machine().mcb().LargestFree(); }

  std::unique_ptr<rt::ProgramContext> program_;
  std::string dir_;
};

}  // namespace vt
