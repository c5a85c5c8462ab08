#include "modules/aluset/strsort.h"

#include <algorithm>
#include <cstring>

#include "modules/aluset/beghund.h"
#include "platform/machine.h"
#include "platform/runtime/random.h"

namespace vt::aluset {
namespace {

// The run time's strcmp and strcpy: the host's own.
struct HostStrings {
  static int Compare(const char* a, const char* b) { return std::strcmp(a, b); }
  static void Exchange(char* a, char* b, char* temporary) {
    std::strcpy(temporary, b);
    std::strcpy(b, a);
    std::strcpy(a, temporary);
  }
};

// The same results, counting the steps of the period run time's string instructions:
// strcmp scans the second text for its length and compares up to that many bytes,
// strcpy scans its source and moves as many.
class CountedStrings {
 public:
  explicit CountedStrings(SortWork& work) : work_(work) {}

  int Compare(const char* a, const char* b) {
    const size_t scanned = std::strlen(b) + 1;
    size_t k = 0;
    while (k < scanned && a[k] == b[k]) ++k;
    ++work_.compares;
    work_.scanned += scanned;
    work_.compared += std::min(k + 1, scanned);
    return k == scanned ? 0 : int(uint8_t(a[k])) - int(uint8_t(b[k]));
  }
  void Exchange(char* a, char* b, char* temporary) {
    ++work_.exchanges;
    // b to the temporary, a to b, the temporary (b's text) to a.
    work_.copied += (std::strlen(a) + 1) + 2 * (std::strlen(b) + 1);
    HostStrings::Exchange(a, b, temporary);
  }

 private:
  SortWork& work_;
};

template <class Strings>
void SortWith(SortTable& table, Strings& strings) {
  char temporary[kSortSlot];
  for (int i = 0; i < kSortTexts - 1; ++i)
    for (int j = i + 1; j < kSortTexts; ++j)
      if (strings.Compare(table[i], table[j]) > 0) strings.Exchange(table[i], table[j], temporary);
}

// Period clock: `cycles` of the processor's work, with refresh's share.
void Charge(Machine& machine, uint64_t cycles) {
  const ProcessorModel::Kind kind = machine.processor().kind();
  machine.ChargeCycles(WithRefresh(kind, machine.period_clock().hz(), cycles));
}

}  // namespace

void FillSortTable(SortTable& table) {
  for (auto& text : table) {
    for (int k = 0; k < kSortSlot - 1; ++k) {
      text[k] = char(rt::rand() & 0xFF);
      if (text[k] == 0) break;
    }
    text[kSortSlot - 1] = 0;
  }
}

void CountFill(const SortTable& table, SortWork& work) {
  for (const auto& text : table) {
    ++work.texts;
    work.drawn += std::min<size_t>(std::strlen(text) + 1, kSortSlot - 1);
  }
}

void ExchangeSort(SortTable& table) {
  HostStrings strings;
  SortWith(table, strings);
}

void ExchangeSort(SortTable& table, SortWork& work) {
  CountedStrings strings(work);
  SortWith(table, strings);
}

uint16_t strsort() {
  Machine& machine = Machine::Current();
  const bool period = machine.clock().IsPeriod();
  SortTable table;
  FillSortTable(table);
  if (period) {
    SortWork fill;
    CountFill(table, fill);
    Charge(machine, SortCycles(fill, machine.processor().kind()));
  }
  beghund();
  if (period) {
    SortWork sort;
    ExchangeSort(table, sort);
    Charge(machine, SortCycles(sort, machine.processor().kind()));
  } else {
    ExchangeSort(table);
  }
  return endhund();
}

}  // namespace vt::aluset
