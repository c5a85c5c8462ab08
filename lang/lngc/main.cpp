// lngc: compiles a language source into VOXSTR.LNG, or prints a language file back.
//   lngc SOURCE -o FILE
//   lngc --dump FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "lang/lngc/lng_reader.h"
#include "lang/lngc/lng_writer.h"
#include "lang/lngc/source_parser.h"
#include "lang/lngc/source_writer.h"

namespace {

int Usage() {
  std::fputs("usage: lngc SOURCE -o FILE\n       lngc --dump FILE\n", stderr);
  return 2;
}

bool ReadAll(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Dump(const std::string& path) {
  std::string bytes;
  if (!ReadAll(path, &bytes)) {
    std::fprintf(stderr, "lngc: cannot read %s\n", path.c_str());
    return 1;
  }
  std::string error;
  const std::vector<uint8_t> file(bytes.begin(), bytes.end());
  auto read = vt::lngc::ReadLanguageFileBytes(file, &error);
  if (!read) {
    std::fprintf(stderr, "lngc: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  size_t strings = 0;
  for (const auto& m : read->source.modules) strings += m.size();
  std::printf("# %s: %zu modules, %zu strings, %u pool bytes, checksum %s\n", path.c_str(),
              read->source.modules.size(), strings, read->pool_bytes, read->checksum_ok ? "good" : "BAD");
  std::fputs(vt::lngc::WriteSource(read->source).c_str(), stdout);
  return 0;
}

int Compile(const std::string& source_path, const std::string& out_path) {
  std::string text, error;
  if (!ReadAll(source_path, &text)) {
    std::fprintf(stderr, "lngc: cannot read %s\n", source_path.c_str());
    return 1;
  }
  auto src = vt::lngc::ParseSource(text, &error);
  if (!src) {
    std::fprintf(stderr, "%s: %s\n", source_path.c_str(), error.c_str());
    return 1;
  }
  auto file = vt::lngc::BuildLanguageFile(*src, &error);
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", source_path.c_str(), error.c_str());
    return 1;
  }
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file->data()), std::streamsize(file->size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "lngc: cannot write %s\n", out_path.c_str());
    std::remove(out_path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--dump") return Dump(args[1]);
  if (args.size() == 3 && args[1] == "-o") return Compile(args[0], args[2]);
  return Usage();
}
