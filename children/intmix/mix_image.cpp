#include "children/intmix/mix_image.h"

#include <cstring>
#include <stdexcept>

namespace vt::intmix {
namespace {

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Has(uint64_t offset, uint64_t length) const { return offset + length <= bytes_.size(); }
  uint16_t Word(size_t offset) const { return uint16_t(bytes_[offset] | bytes_[offset + 1] << 8); }
  uint32_t Dword(size_t offset) const { return Word(offset) | uint32_t(Word(offset + 2)) << 16; }

 private:
  std::span<const uint8_t> bytes_;
};

// Header: 'VTMX', format, counts of segments, relocations and symbols, data base and
// size, offsets of the segment, relocation and symbol tables.
constexpr size_t kHeaderSize = 28;
constexpr uint16_t kFormat = 1;
constexpr size_t kSegmentEntry = 6, kRelocationEntry = 6, kSymbolEntry = 6;

}  // namespace

std::optional<MixImage> MixImage::Parse(std::span<const uint8_t> bytes, std::string* error) {
  auto fail = [&](const char* what) {
    *error = std::string("mix image: ") + what;
    return std::optional<MixImage>{};
  };
  const Reader in(bytes);
  if (!in.Has(0, kHeaderSize) || std::memcmp(bytes.data(), "VTMX", 4) != 0) return fail("no header");
  if (in.Word(4) != kFormat) return fail("unknown format");
  const uint16_t segments = in.Word(6), relocations = in.Word(8), symbols = in.Word(10);
  MixImage image;
  image.data_base_ = in.Word(12);
  image.data_size_ = in.Word(14);
  if (uint32_t(image.data_base_) + image.data_size_ > 0xFFF0) return fail("data beyond 64 KiB");
  const uint32_t segment_table = in.Dword(16), relocation_table = in.Dword(20), symbol_table = in.Dword(24);
  if (segments == 0 || !in.Has(segment_table, uint64_t(segments) * kSegmentEntry)) return fail("segment table");
  if (!in.Has(relocation_table, uint64_t(relocations) * kRelocationEntry)) return fail("relocation table");
  if (!in.Has(symbol_table, uint64_t(symbols) * kSymbolEntry)) return fail("symbol table");
  for (uint16_t i = 0; i < segments; ++i) {
    const size_t entry = segment_table + i * kSegmentEntry;
    const uint32_t offset = in.Dword(entry);
    const uint16_t length = in.Word(entry + 4);
    if (length == 0 || !in.Has(offset, length)) return fail("segment outside the image");
    image.segments_.push_back(bytes.subspan(offset, length));
  }
  auto valid_segment = [&](uint16_t s) { return s == kDataSegment || s < segments; };
  for (uint16_t i = 0; i < relocations; ++i) {
    const size_t entry = relocation_table + i * kRelocationEntry;
    const Relocation r{in.Word(entry), in.Word(entry + 2), in.Word(entry + 4)};
    if (r.segment >= segments || uint32_t(r.offset) + 2 > image.segments_[r.segment].size() ||
        !valid_segment(r.target))
      return fail("relocation outside its segment");
    image.relocations_.push_back(r);
  }
  for (uint16_t i = 0; i < symbols; ++i) {
    const size_t entry = symbol_table + i * kSymbolEntry;
    const Address a{in.Word(entry + 2), in.Word(entry + 4)};
    if (!valid_segment(a.segment) || (a.segment != kDataSegment && a.offset > image.segments_[a.segment].size()))
      return fail("symbol outside its segment");
    image.symbols_.emplace_back(in.Word(entry), a);
  }
  return image;
}

MixImage MixImage::Embedded(std::span<const uint8_t> bytes) {
  std::string error;
  auto image = Parse(bytes, &error);
  if (!image) throw std::logic_error(error);
  return *image;
}

std::optional<MixImage::Address> MixImage::Symbol(uint16_t id) const {
  for (const auto& [symbol, address] : symbols_)
    if (symbol == id) return address;
  return std::nullopt;
}

MixImage::Address MixImage::Require(uint16_t id) const {
  auto a = Symbol(id);
  if (!a) throw std::logic_error("mix image lacks symbol " + std::to_string(id));
  return *a;
}

}  // namespace vt::intmix
