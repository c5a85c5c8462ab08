#include "modules/aluset/kernel_costs.h"

namespace vt::aluset {

uint64_t SievePassCycles(ProcessorModel::Kind kind) {
  constexpr SieveWork work = CountSieveWork();
  return kSievePassSetUp.On(kind) + uint64_t(kSieveWords) * kStoswStep.On(kind) +
         uint64_t(work.entries) * kSieveEntry.On(kind) + uint64_t(work.entries - work.primes) * kSieveStruckOut.On(kind) +
         uint64_t(work.primes) * kSievePrime.On(kind) + uint64_t(work.stores) * kSieveStore.On(kind);
}

uint64_t SortCycles(const SortWork& work, ProcessorModel::Kind kind) {
  return work.compares * kSortCompare.On(kind) + (work.compares - work.exchanges) * kSortKept.On(kind) +
         work.exchanges * kSortExchange.On(kind) + work.scanned * kScanStep.On(kind) +
         work.compared * kCompareStep.On(kind) + work.copied * kCopyStep.On(kind) + work.texts * kFillText.On(kind) +
         work.drawn * kFillRandomByte.On(kind);
}

}  // namespace vt::aluset
