#include "lang/lngc/lng_writer.h"

#include <cstring>

#include "strings/lng_format.h"

namespace vt::lngc {
namespace {

template <class T>
void Append(std::vector<uint8_t>& out, T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

}  // namespace

std::optional<std::vector<uint8_t>> BuildLanguageFile(const LanguageSource& src, std::string* error) {
  const size_t num_modules = src.modules.size();
  if (num_modules == 0 || num_modules > 0xFFFF) {
    *error = "a language file holds 1 to 65535 modules";
    return std::nullopt;
  }
  std::vector<uint16_t> starts;
  std::vector<uint32_t> offsets;
  std::vector<uint8_t> pool;
  for (size_t m = 0; m < num_modules; ++m) {
    if (offsets.size() > 0xFFFF) break;
    starts.push_back(uint16_t(offsets.size()));
    if (OffsetTablePos(uint16_t(num_modules)) + 4 * offsets.size() > 0xFFFF) {
      *error = "module " + std::to_string(m) + " starts too far into the offset table for the loader";
      return std::nullopt;
    }
    const size_t module_start = pool.size();
    for (const std::string& s : src.modules[m]) {
      offsets.push_back(uint32_t(pool.size()));
      pool.insert(pool.end(), s.begin(), s.end());
      pool.push_back(0);
    }
    if (pool.size() - module_start > kMaxModulePool) {
      *error = "module " + std::to_string(m) + " holds more than 65535 bytes of text";
      return std::nullopt;
    }
  }
  if (offsets.size() > 0xFFFF) {
    *error = "a language file holds at most 65535 strings";
    return std::nullopt;
  }

  LngHeader h{};
  std::memcpy(h.Signature, kLngSignature, sizeof kLngSignature);
  h.CheckSum = PoolChecksum(pool);
  h.PoolBytes = uint32_t(pool.size());
  h.NumModules = uint16_t(num_modules);
  h.TotalStrings = uint32_t(offsets.size());
  h.CountryCode = src.country_code;
  h.Country = src.country;
  std::memcpy(h.CountryFlags, src.flags, sizeof h.CountryFlags);

  std::vector<uint8_t> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  for (uint16_t s : starts) Append(out, s);
  for (uint32_t o : offsets) Append(out, o);
  out.insert(out.end(), pool.begin(), pool.end());
  return out;
}

}  // namespace vt::lngc
