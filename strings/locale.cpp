#include "strings/locale.h"

#include "platform/machine.h"
#include "platform/runtime/format.h"
#include "strings/ilsmin.h"

namespace vt {
namespace {

// The shell-wide object's country record, or nullptr before the strings arrived.
const CountryInfo* Country() {
  const FarPtr vantor = Ils().ilsVantorP;
  if (vantor.IsNull()) return nullptr;
  return &Machine::Current().memory().at<ILS>(vantor).Header.Country;
}

void DecimalSeparator(char (&sep)[3]) {
  const CountryInfo* country = Country();
  sep[0] = country ? country->Decimal[0] : '.';
  sep[1] = country ? country->Decimal[1] : 0;
  sep[2] = 0;
}

}  // namespace

int16_t toupper(int16_t c) {
  const CountryInfo* country = Country();
  if ((c & 0x80) && country && !country->CaseMap.IsNull()) {
    Regs r;
    r.ax = uint8_t(c);
    if (Machine::Current().code().FarCall<InterruptHandler>(country->CaseMap, r))
      return int16_t(int8_t(r.al()));
  }
  if (c >= 'a' && c <= 'z') c = int16_t(c - 32);
  return int16_t(int8_t(uint8_t(c)));
}

int FormatDecSep(char* dest, size_t capacity, const char* fmt) {
  char sep[3];
  DecimalSeparator(sep);
  return rt::FormatOrPlain(dest, capacity, fmt, static_cast<const char*>(sep));
}

int FormatDecSepDigits(char* dest, size_t capacity, const char* fmt, int16_t n) {
  char sep[3];
  DecimalSeparator(sep);
  return rt::FormatOrPlain(dest, capacity, fmt, static_cast<const char*>(sep), n);
}

}  // namespace vt
