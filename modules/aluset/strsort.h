#pragma once
#include <cstdint>

namespace vt::aluset {

constexpr int kSortTexts = 200;
constexpr int kSortSlot = 16;  // 15 characters and the terminator
using SortTable = char[kSortTexts][kSortSlot];

// Fills the table with texts of the run time's random bytes: up to 15 per text, a zero
// byte ends a text early.
void FillSortTable(SortTable& table);
// Exchange sort, ascending, comparing unsigned characters up to the terminator and
// swapping through a temporary with whole-text copies.
void ExchangeSort(SortTable& table);
// One sort of 200 fresh random texts on the stack, timed with beghund/endhund; returns
// endhund's value.
uint16_t strsort();

}  // namespace vt::aluset
