#pragma once
#include <cstdint>

#include "modules/aluset/kernel_costs.h"

namespace vt::aluset {

constexpr int kSortTexts = 200;
constexpr int kSortSlot = 16;  // 15 characters and the terminator
using SortTable = char[kSortTexts][kSortSlot];

// Fills the table with texts of the run time's random bytes: up to 15 per text, a zero
// byte ends a text early.
void FillSortTable(SortTable& table);
// What filling `table` took: its texts and the random bytes drawn for them (a text's
// length and its terminator, at most 15).
void CountFill(const SortTable& table, SortWork& work);
// Exchange sort, ascending, comparing unsigned characters up to the terminator and
// swapping through a temporary with whole-text copies.
void ExchangeSort(SortTable& table);
// The same sort, adding to `work` what its compares and copies did.
void ExchangeSort(SortTable& table, SortWork& work);
// One sort of 200 fresh random texts on the stack, timed with beghund/endhund; returns
// endhund's value. On the period clock the fill and the sort are charged their modelled
// cycles.
uint16_t strsort();

}  // namespace vt::aluset
