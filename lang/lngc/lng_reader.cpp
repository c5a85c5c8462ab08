#include "lang/lngc/lng_reader.h"

#include <cstring>
#include <span>

#include "strings/lng_format.h"

namespace vt::lngc {
namespace {

template <class T>
T At(const std::vector<uint8_t>& file, size_t pos) {
  T value;
  std::memcpy(&value, file.data() + pos, sizeof(T));
  return value;
}

}  // namespace

std::optional<ReadLanguageFile> ReadLanguageFileBytes(const std::vector<uint8_t>& file, std::string* error) {
  auto fail = [&](const std::string& what) {
    *error = what;
    return std::optional<ReadLanguageFile>{};
  };
  if (file.size() < kLngHeaderSize) return fail("shorter than a header");
  LngHeader h;
  std::memcpy(&h, file.data(), sizeof h);
  if (std::memcmp(h.Signature, kLngSignature, sizeof kLngSignature) != 0) return fail("no language file signature");
  const uint16_t modules = h.NumModules;
  const uint16_t total = uint16_t(h.TotalStrings);
  const uint64_t pool_pos = PoolPos(modules, total);
  if (modules == 0) return fail("no modules");
  if (pool_pos + h.PoolBytes > file.size()) return fail("tables or pool run past the end of the file");

  ReadLanguageFile out;
  out.pool_bytes = h.PoolBytes;
  const std::span<const uint8_t> pool(file.data() + pool_pos, h.PoolBytes);
  out.checksum_ok = PoolChecksum(pool) == h.CheckSum;
  out.source.country_code = h.CountryCode;
  out.source.country = h.Country;
  std::memcpy(out.source.flags, h.CountryFlags, sizeof h.CountryFlags);

  for (uint16_t m = 0; m < modules; ++m) {
    const uint16_t first = At<uint16_t>(file, kLngHeaderSize + 2u * m);
    const uint16_t end = m + 1 < modules ? At<uint16_t>(file, kLngHeaderSize + 2u * (m + 1)) : total;
    if (first > end || end > total) return fail("module table out of order at module " + std::to_string(m));
    std::vector<std::string> strings;
    for (uint32_t i = first; i < end; ++i) {
      const uint32_t offset = At<uint32_t>(file, OffsetTablePos(modules) + 4u * i);
      if (offset >= pool.size()) return fail("string " + std::to_string(i) + " starts outside the pool");
      const void* nul = std::memchr(pool.data() + offset, 0, pool.size() - offset);
      if (!nul) return fail("string " + std::to_string(i) + " runs past the pool");
      strings.emplace_back(reinterpret_cast<const char*>(pool.data() + offset),
                           static_cast<const uint8_t*>(nul) - (pool.data() + offset));
    }
    out.source.modules.push_back(std::move(strings));
  }
  return out;
}

}  // namespace vt::lngc
