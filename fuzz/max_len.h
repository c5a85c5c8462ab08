#pragma once
// For LLVMFuzzerInitialize: adds -max_len=N to libFuzzer's flags unless the command
// line gives one, so the inputs grow up to the largest the reader under test accepts
// (libFuzzer's own default is 4096 bytes).
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace vt::fuzz {

inline void DefaultMaxLen(int* argc, char*** argv, size_t max_len) {
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return;
  static std::string flag = "-max_len=" + std::to_string(max_len);
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, flag.data());
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
}

}  // namespace vt::fuzz
