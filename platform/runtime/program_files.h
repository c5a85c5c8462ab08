#pragma once
#include <string>

namespace vt {

// Where the suite's files are: the program directory (modules and child programs) and
// the data directory (language files, machine profiles in profiles/). In a build tree
// both are the directory of the executable. Installed under a prefix, the programs a
// user starts are in PREFIX/bin, modules and child programs in PREFIX/lib/vantor and the
// data in PREFIX/share/vantor.
struct ProgramFiles {
  std::string programs;
  std::string data;

  // The layout around an executable that lies in `exe_dir`: installed when `exe_dir`
  // is PREFIX/bin beside a PREFIX/lib/vantor directory, or is PREFIX/lib/vantor itself;
  // else a build tree.
  static ProgramFiles Around(const std::string& exe_dir);
  // The layout around this process's executable.
  static const ProgramFiles& OfThisProcess();

  std::string profiles() const { return data + "/profiles"; }
};

}  // namespace vt
