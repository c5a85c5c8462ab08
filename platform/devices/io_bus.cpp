#include "platform/devices/io_bus.h"

#include <cstdio>
#include <stdexcept>

namespace vt {
namespace {

std::string Hex(uint32_t port) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", unsigned(port));
  return text;
}

}  // namespace

uint16_t PortBlock::at(uint16_t offset) const {
  if (uint32_t(first) + offset > last)
    throw std::logic_error(std::string(owner) + ": offset " + Hex(offset) + " lies past its ports " + Hex(first) +
                           "-" + Hex(last));
  return uint16_t(first + offset);
}

uint16_t IoBus::Reserve(std::string_view owner, uint16_t first, uint16_t last) {
  if (first > last) throw std::logic_error(std::string(owner) + ": empty port range " + Hex(first) + "-" + Hex(last));
  for (uint32_t p = first; p <= last; ++p) {
    if (owner_of_[p] == kNoOwner) continue;
    throw std::logic_error(std::string(owner) + " claims ports " + Hex(first) + "-" + Hex(last) + ", but port " +
                           Hex(p) + " is " + owners_[owner_of_[p]] + "'s");
  }
  for (size_t i = 0; i < owners_.size(); ++i)
    if (owners_[i] == owner) return uint16_t(i);
  if (owners_.size() >= kNoOwner) throw std::logic_error("too many port owners");
  owners_.emplace_back(owner);
  return uint16_t(owners_.size() - 1);
}

void IoBus::CheckWordOwner(std::string_view owner, uint16_t port) const {
  for (uint32_t p : {uint32_t(port), uint32_t(port) + 1}) {
    const std::string_view holder = p < kPorts ? OwnerOf(uint16_t(p)) : std::string_view();
    if (holder == owner) continue;
    throw std::logic_error(std::string(owner) + " takes word writes at " + Hex(port) + ", but port " + Hex(p) +
                           " is " + (holder.empty() ? std::string("nobody") : std::string(holder)) + "'s");
  }
}

std::string_view IoBus::OwnerOf(uint16_t port) const {
  const uint16_t index = owner_of_[port];
  return index == kNoOwner ? std::string_view() : std::string_view(owners_[index]);
}

void IoBus::DisconnectAll() {
  ports_.assign(kPorts, OpenPort());
  owner_of_.assign(kPorts, kNoOwner);
  owners_.clear();
  owned_.clear();
}

}  // namespace vt
