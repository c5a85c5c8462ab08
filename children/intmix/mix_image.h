#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vt::intmix {

// An assembled mix: code segments (each assembled from offset 0), the fields in them
// that take a segment value or selector, named addresses, and the extent of the mix's
// variables in the data segment.
class MixImage {
 public:
  // Segment index of a reference to the data segment.
  static constexpr uint16_t kDataSegment = 0xFFFF;

  struct Relocation {
    uint16_t segment;  // where the 16-bit field lies
    uint16_t offset;
    uint16_t target;   // segment index, or kDataSegment
  };
  struct Address {
    uint16_t segment;  // segment index, or kDataSegment for a data offset
    uint16_t offset;
  };

  // Checks every table against the bytes; nullopt with *error on a bad image.
  static std::optional<MixImage> Parse(std::span<const uint8_t> bytes, std::string* error);
  // Parses an image the program was built with; a bad one is a build fault.
  static MixImage Embedded(std::span<const uint8_t> bytes);

  size_t segment_count() const { return segments_.size(); }
  std::span<const uint8_t> segment(size_t index) const { return segments_[index]; }
  const std::vector<Relocation>& relocations() const { return relocations_; }
  std::optional<Address> Symbol(uint16_t id) const;
  // A symbol the image must have.
  Address Require(uint16_t id) const;
  // The mix's variables: data_base() up to data_base() + data_size().
  uint16_t data_base() const { return data_base_; }
  uint16_t data_size() const { return data_size_; }

 private:
  std::vector<std::span<const uint8_t>> segments_;
  std::vector<Relocation> relocations_;
  std::vector<std::pair<uint16_t, Address>> symbols_;
  uint16_t data_base_ = 0;
  uint16_t data_size_ = 0;
};

}  // namespace vt::intmix
