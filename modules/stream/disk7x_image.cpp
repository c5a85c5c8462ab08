// The module's initialised data.
#include <cstdio>
#include <cstring>

#include "framework/data_image.h"
#include "modules/stream/disk7x_data.h"

namespace vt::stream {
namespace {

constexpr uint32_t kRateUnit = StringId(kLanguageModule, 2);  // the unit of every timed item

using Image = DataImage<StreamData>;

constexpr uint32_t StringId(uint16_t module, uint16_t number) { return uint32_t(module) << 16 | number; }

uint16_t KindOf(int record) {
  const int in_test = record % kRecordsPerTest;
  if (in_test == 0) return TOCRecord::kTest;
  return (in_test - 1) % 5 == 0 ? TOCRecord::kPass : TOCRecord::kResultItem;
}

}  // namespace

StreamData MakeImage(const ImageFixups& f) {
  StreamData g{};
  auto at = [&f](size_t offset) { return Image::Self(f, offset); };
  for (int r = 0; r < kRecords; ++r) {
    std::snprintf(g.TestIds[r], sizeof g.TestIds[r], "KORVA STREAM%03d", r + 1);
    TOCRecord& rec = g.Exported.TOCRec[r];
    const uint16_t kind = KindOf(r);
    const bool item = kind == TOCRecord::kResultItem;
    rec.TestId = at(offsetof(StreamData, TestIds) + sizeof g.TestIds[0] * r);
    rec.Kind = kind;
    rec.SeqNr = uint16_t(r + 1);
    rec.IsTest = kind == TOCRecord::kTest;
    rec.NameStr = StringId(kLanguageModule, uint16_t(r + 3));
    rec.Format = item ? 'N' : ' ';
    rec.UnitsStr = item ? kRateUnit : StringId(0, 74);
    rec.Decimals = item ? 2 : 0;
    rec.One = 1;
    rec.Zero = 0;
  }
  g.Exported.Header = MakeHeaderBlock(f);
  g.Exported.DiskSpaceNeeded = 131072;
  g.Exported.avail = 0;
  g.FirstTime = 1;
  g.ParamsOK = 1;
  g.Stream = -1;
  SetText(g.FileNameText, kScratchName);
  g.filename = at(offsetof(StreamData, FileNameText));
  g.dlgHdr = DLG_HEADER{at(offsetof(StreamData, StreamTitle)), at(offsetof(StreamData, MessageField)),
                        at(offsetof(StreamData, Ok)), at(offsetof(StreamData, Cancel)), FarPtr{},
                        {9, 7, 62, 15}};
  g.dlgFld[0] = DLG_FIELD{DLG_FIELD::kDriveLetter, 0, 2, 2, at(offsetof(StreamData, DriveLetter)), 0,
                          DLG_FIELD::kLetter, 16, 2, 3, 1, 0, 0,
                          at(offsetof(StreamData, Params) + offsetof(StreamParams, Drive)), {}};
  g.dlgFld[1] = DLG_FIELD{DLG_FIELD::kNumber16, 0, 2, 4, at(offsetof(StreamData, Repetitions)), 0,
                          DLG_FIELD::kDigits, 14, 4, 3, 1, 0, 0,
                          at(offsetof(StreamData, Params) + offsetof(StreamParams, Reps)), {}};
  g.dbi = DLG_BLOCK{at(offsetof(StreamData, dlgHdr)), 2, at(offsetof(StreamData, dlgFld))};
  g.statics.LayOut(at(offsetof(StreamData, statics)));
  return g;
}

}  // namespace vt::stream
