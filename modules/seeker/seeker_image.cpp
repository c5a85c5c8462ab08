// SEEKER's image: the initialised data segment the loader lays out, and its catalogue.
#include "modules/seeker/seeker_image.h"

#include <cstdio>
#include <cstring>

#include "framework/data_image.h"
#include "framework/toc_catalog.h"
#include "modules/seeker/seeker.h"
#include "modules/seeker/seeker_data.h"

namespace vt::seeker {
namespace {

using Image = DataImage<SeekerData>;

constexpr uint16_t kNames[kTests] = {5, 6, 7};
constexpr uint16_t kUnits[kTests] = {3, 3, 4};
constexpr uint16_t kCritErrModule = 3;

DLG_HEADER Header(const ImageFixups& f, size_t title) {
  auto at = [&f](size_t offset) { return Image::Self(f, offset); };
  return DLG_HEADER{at(title), at(offsetof(SeekerData, MessageField)), at(offsetof(SeekerData, Ok)),
                    at(offsetof(SeekerData, Cancel)), FarPtr{}, {9, 7, 62, 15}};
}

DLG_FIELD Field(const ImageFixups& f, uint16_t type, uint16_t row, size_t label, uint16_t input, uint16_t col,
                size_t value) {
  return DLG_FIELD{type, 0, 2, row, Image::Self(f, label), 0, input, col, row, 3, 1, 0, 0,
                   Image::Self(f, offsetof(SeekerData, Params) + value), {}};
}

SeekerData MakeImage(const ImageFixups& f) {
  SeekerData g{};
  g.Exported.Header = MakeHeaderBlock(f);
  g.Exported.NrOfTestsInGroup = kTests;
  for (int i = 0; i < kTests; ++i) {
    std::snprintf(g.TestIds[i], sizeof g.TestIds[i], "KORVA SEEKER%03d", i + 1);
    g.Exported.TOC[i] = SeekerToc{
        TocFrame{Image::Self(f, offsetof(SeekerData, TestIds) + 16 * size_t(i)), kNames[i], uint16_t(kLanguageModule)},
        kUnits[i], uint16_t(kLanguageModule)};
  }
  g.FirstTime = 1;
  g.ParamsOK = 1;
  for (uint16_t k = 0; k < 16; ++k) g.CritErrStrings[k] = StringId(kCritErrModule, k);
  constexpr size_t kReps = offsetof(SeekerParams, Reps);
  g.dlgHdr = Header(f, offsetof(SeekerData, BiosParms));
  g.dlgHdr2 = Header(f, offsetof(SeekerData, DiskParms));
  g.dlgFld[0] = Field(f, DLG_FIELD::kNumber8, 2, offsetof(SeekerData, DiskNum), DLG_FIELD::kDigits, 14,
                      offsetof(SeekerParams, Disk));
  g.dlgFld[1] = Field(f, DLG_FIELD::kNumber16, 4, offsetof(SeekerData, Repetitions), DLG_FIELD::kDigits, 14, kReps);
  g.dlgFld2[0] = Field(f, DLG_FIELD::kDriveLetter, 2, offsetof(SeekerData, DriveLetter), DLG_FIELD::kLetter, 16,
                       offsetof(SeekerParams, Drive));
  g.dlgFld2[1] = Field(f, DLG_FIELD::kNumber16, 4, offsetof(SeekerData, Repetitions), DLG_FIELD::kDigits, 14, kReps);
  return g;
}

}  // namespace

const ModuleImage kSeekerImage{ModuleImage::kAbi, "SEEKER", kLanguageModule, sizeof(SeekerData),
                               ProcessMessage,    Image::LayOut<MakeImage>, TocCatalog<SeekerData>};

}  // namespace vt::seeker
