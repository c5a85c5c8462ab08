#pragma once
#include <cstring>
#include <memory>
#include <string>

#include "framework/data_segment.h"
#include "modules/stream/disk7.h"
#include "modules/stream/disk7x_data.h"
#include "modules/stream/dos_file.h"
#include "platform/dos/drive_map.h"
#include "platform/runtime/program.h"

namespace vt::stream {

// The module's data segment on a default machine (real clock), its two buffers lent
// as the shell lends them, the write data filled with sentences, and the scratch file
// written to `units` records of 8192 bytes on drive C: and opened again, as the module
// opens it for its timings.
struct StreamBenchSetup {
  std::unique_ptr<rt::ProgramContext> program;
  FarPtr read_buffer;
  int16_t handle = -1;
  std::string host_path;

  explicit StreamBenchSetup(uint32_t units)
      : program(std::make_unique<rt::ProgramContext>(sizeof(StreamData), Machine::Create(MachineProfile{}))) {
    Machine& m = program->machine();
    const StreamData image = MakeImage(ImageFixups{program->data_segment(), program->code_segment(), FarProc{}});
    std::memcpy(static_cast<void*>(&Globals()), &image, sizeof image);
    read_buffer = FarPtr{0, m.mcb().Allocate(kReadBufferBytes / 16, m.psp()).value};
    const FarPtr write_buffer{0, m.mcb().Allocate(kWriteBufferBytes / 16, m.psp()).value};
    StreamData& g = Globals();
    g.FileNameText[0] = 'C';
    g.DBuff.Init(kWriteBufferBytes, write_buffer, kUnitBytes, kRandSentenceFill);
    const int16_t created = OpenNewFile(g.filename);
    CreateDiskFile(created, g.DBuff, units);
    dos_file::Close(created);
    handle = OpenOldFile(g.filename);
    host_path = *m.drives().Directory('C') + "/STREAM.TST";
  }
  ~StreamBenchSetup() { dos_file::Close(handle); }
  StreamBenchSetup(const StreamBenchSetup&) = delete;
  StreamBenchSetup& operator=(const StreamBenchSetup&) = delete;
};

}  // namespace vt::stream
