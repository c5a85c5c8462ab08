/*
 * Times an exchange sort of random texts, with the table filled before the clock starts so that
 * only the sorting counts.
 */
#include "modules/aluset/strsort.h"

#include <cstring>

#include "modules/aluset/beghund.h"
#include "platform/runtime/random.h"

namespace vt::aluset {

void FillSortTable(SortTable& table) {
  for (auto& text : table) {
    for (int k = 0; k < kSortSlot - 1; ++k) {
      text[k] = char(rt::rand() & 0xFF);
      if (text[k] == 0) break;
    }
    text[kSortSlot - 1] = 0;
  }
}

void ExchangeSort(SortTable& table) {
  char temporary[kSortSlot];
  // After pass i, slot i holds the smallest text of those left; 200 texts take 19900 comparisons
  // whatever their order.
  for (int i = 0; i < kSortTexts - 1; ++i) {
    for (int j = i + 1; j < kSortTexts; ++j) {
      if (std::strcmp(table[i], table[j]) > 0) {
        std::strcpy(temporary, table[j]);
        std::strcpy(table[j], table[i]);
        std::strcpy(table[i], temporary);
      }
    }
  }
}

uint16_t strsort() {
  SortTable table;
  FillSortTable(table);
  beghund();
  ExchangeSort(table);
  return endhund();
}

}  // namespace vt::aluset
