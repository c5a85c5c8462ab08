#include "tools/conformance/moo_file.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace vt::conformance {
namespace {

constexpr const char* kRegNames[kMooRegCount] = {"ax", "bx", "cx", "dx", "cs", "ss", "ds",
                                                 "es", "sp", "bp", "si", "di", "ip", "flags"};

// Little-endian reads within one chunk; a read past its end throws.
class ChunkReader {
 public:
  explicit ChunkReader(std::span<const uint8_t> data) : data_(data) {}

  bool AtEnd() const { return pos_ >= data_.size(); }
  std::span<const uint8_t> Take(size_t n) {
    if (n > data_.size() - pos_) throw std::runtime_error("MOO: chunk ends early");
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  uint8_t U8() { return Take(1)[0]; }
  uint16_t U16() {
    auto s = Take(2);
    return uint16_t(s[0] | s[1] << 8);
  }
  uint32_t U32() {
    auto s = Take(4);
    return uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
  }
  // A chunk: its four-letter tag and its payload.
  std::pair<std::string, ChunkReader> Chunk() {
    auto tag = Take(4);
    const uint32_t length = U32();
    return {std::string(tag.begin(), tag.end()), ChunkReader(Take(length))};
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

CpuSnapshot ReadSnapshot(ChunkReader in) {
  CpuSnapshot s;
  while (!in.AtEnd()) {
    auto [tag, chunk] = in.Chunk();
    if (tag == "REGS") {
      s.present = chunk.U16();
      for (int r = 0; r < kMooRegCount; ++r)
        if (s.present & (1u << r)) s.regs[r] = chunk.U16();
    } else if (tag == "RAM ") {
      const uint32_t count = chunk.U32();
      s.ram.reserve(count);
      for (uint32_t i = 0; i < count; ++i) {
        RamByte b;
        b.address = chunk.U32();
        b.value = chunk.U8();
        s.ram.push_back(b);
      }
    }
  }
  return s;
}

MooTest ReadTest(ChunkReader in) {
  MooTest t;
  t.index = in.U32();
  while (!in.AtEnd()) {
    auto [tag, chunk] = in.Chunk();
    if (tag == "NAME" || tag == "FORM") {
      auto text = chunk.Take(chunk.U32());
      (tag == "NAME" ? t.name : t.form).assign(text.begin(), text.end());
    } else if (tag == "BYTS") {
      auto bytes = chunk.Take(chunk.U32());
      t.bytes.assign(bytes.begin(), bytes.end());
    } else if (tag == "INIT") {
      t.initial = ReadSnapshot(chunk);
    } else if (tag == "FINA") {
      t.final = ReadSnapshot(chunk);
    } else if (tag == "CYCL" || tag == "CYCN") {
      t.cycles = chunk.U32();
    } else if (tag == "HASH") {
      auto h = chunk.Take(t.hash.size());
      std::memcpy(t.hash.data(), h.data(), h.size());
    } else if (tag == "EXCP") {
      MooException e;
      e.number = chunk.U8();
      e.flag_address = chunk.U32();
      t.exception = e;
    }
  }
  return t;
}

class ChunkWriter {
 public:
  void U8(uint8_t v) { out_.push_back(v); }
  void U16(uint16_t v) { U8(uint8_t(v)), U8(uint8_t(v >> 8)); }
  void U32(uint32_t v) { U16(uint16_t(v)), U16(uint16_t(v >> 16)); }
  void Bytes(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void Text(const std::string& s) { out_.insert(out_.end(), s.begin(), s.end()); }
  // Writes `tag`, then the payload `body` writes, with its length in front.
  template <class Body>
  void Chunk(const char* tag, Body body) {
    Text(std::string(tag, 4));
    const size_t at = out_.size();
    U32(0);
    body();
    const uint32_t length = uint32_t(out_.size() - at - 4);
    for (int i = 0; i < 4; ++i) out_[at + i] = uint8_t(length >> (8 * i));
  }
  const std::vector<uint8_t>& bytes() const { return out_; }

 private:
  std::vector<uint8_t> out_;
};

void WriteSnapshot(ChunkWriter& w, const char* tag, const CpuSnapshot& s) {
  w.Chunk(tag, [&] {
    w.Chunk("REGS", [&] {
      w.U16(s.present);
      for (int r = 0; r < kMooRegCount; ++r)
        if (s.present & (1u << r)) w.U16(s.regs[r]);
    });
    w.Chunk("RAM ", [&] {
      w.U32(uint32_t(s.ram.size()));
      for (const RamByte& b : s.ram) w.U32(b.address), w.U8(b.value);
    });
  });
}

}  // namespace

const char* MooRegName(MooReg r) { return kRegNames[r]; }

std::string MooTest::HashText() const {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : hash) s += digits[b >> 4], s += digits[b & 15];
  return s;
}

MooFile ParseMoo(std::span<const uint8_t> data) {
  ChunkReader in(data);
  auto [magic, header] = in.Chunk();
  if (magic != "MOO ") throw std::runtime_error("not a MOO file");
  header.U8();  // format version
  header.Take(3);
  const uint32_t count = header.U32();
  auto cpu = header.Take(4);
  MooFile file;
  file.cpu.assign(cpu.begin(), cpu.end());
  while (!file.cpu.empty() && file.cpu.back() == ' ') file.cpu.pop_back();
  file.tests.reserve(count);
  while (!in.AtEnd()) {
    auto [tag, chunk] = in.Chunk();
    if (tag == "TEST") file.tests.push_back(ReadTest(chunk));
  }
  return file;
}

MooFile ReadMooFile(const std::string& path) {
  gzFile in = gzopen(path.c_str(), "rb");
  if (!in) throw std::runtime_error("cannot open " + path);
  gzbuffer(in, 1 << 16);
  std::vector<uint8_t> data;
  for (;;) {
    const size_t at = data.size();
    data.resize(at + (1 << 20));
    const int n = gzread(in, data.data() + at, 1 << 20);
    if (n < 0) {
      gzclose(in);
      throw std::runtime_error("cannot read " + path);
    }
    data.resize(at + size_t(n));
    if (n == 0) break;
  }
  gzclose(in);
  try {
    return ParseMoo(data);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

void WriteMooFile(const std::string& path, const MooFile& file) {
  ChunkWriter w;
  w.Chunk("MOO ", [&] {
    w.U8(1);
    w.U8(0), w.U8(0), w.U8(0);
    w.U32(uint32_t(file.tests.size()));
    w.Text((file.cpu + "    ").substr(0, 4));
  });
  for (const MooTest& t : file.tests) {
    w.Chunk("TEST", [&] {
      w.U32(t.index);
      w.Chunk("NAME", [&] { w.U32(uint32_t(t.name.size())), w.Text(t.name); });
      if (!t.form.empty()) w.Chunk("FORM", [&] { w.U32(uint32_t(t.form.size())), w.Text(t.form); });
      w.Chunk("BYTS", [&] { w.U32(uint32_t(t.bytes.size())), w.Bytes(t.bytes); });
      WriteSnapshot(w, "INIT", t.initial);
      WriteSnapshot(w, "FINA", t.final);
      w.Chunk("CYCN", [&] { w.U32(t.cycles); });
      if (t.exception) w.Chunk("EXCP", [&] { w.U8(t.exception->number), w.U32(t.exception->flag_address); });
      w.Chunk("HASH", [&] { w.Bytes(t.hash); });
    });
  }
  gzFile out = gzopen(path.c_str(), "wb9");
  if (!out) throw std::runtime_error("cannot write " + path);
  const auto& bytes = w.bytes();
  const bool ok = gzwrite(out, bytes.data(), unsigned(bytes.size())) == int(bytes.size());
  if (gzclose(out) != Z_OK || !ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace vt::conformance
