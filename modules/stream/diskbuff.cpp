#include "modules/stream/diskbuff.h"

#include <cstdio>
#include <cstring>

#include "framework/data_segment.h"
#include "modules/stream/module_statics.h"
#include "modules/stream/rand64.h"
#include "modules/stream/stream_assert.h"
#include "platform/machine.h"

namespace vt::stream {
namespace {

MachineMemory& Memory() { return Machine::Current().memory(); }

template <size_t N>
void SetList(WordList& list, FarPtr (&table)[N]) {
  list.Init(uint16_t(N), FarOfData(&table[0]));
}

}  // namespace

void DiskBuffer::SetWordLists() {
  WordTables& t = ModuleStatics().words;
  SetList(AdjectiveList, t.Adjectives);
  SetList(SubjectPronounList, t.SubjectPronouns);
  SetList(ObjectPronounList, t.ObjectPronouns);
  SetList(NameList, t.Names);
  SetList(NounList, t.Nouns);
  SetList(AdverbList, t.Adverbs);
  SetList(VerbList, t.Verbs);
  SetList(ConjunctionList, t.Conjunctions);
  SetList(ObjectConjunctionList, t.ObjectConjunctions);
  SetList(EndingPunctuationList, t.EndingPunctuation);
}

void DiskBuffer::Init(uint16_t length, FarPtr buffer, uint16_t record_length, int16_t mode) {
  SetWordLists();
  BufferWLength = length;
  WBuffer = buffer;
  BufferRecLen = record_length;
  FillType = mode;
  DefPhrase = FarOfData(ModuleStatics().DefaultPhrase);
  switch (mode) {
    case kRepeatCharFill: SeqChar = 0; break;
    case kSeqCharFill: SeqChar = ' '; break;
    case kSeqBinaryFill: SeqChar = 0; break;
    case kIncBinaryFill: SetIncSeqBin(); break;
    case kRandWordFill: WordsPerLine = 10; break;
    case kRepeatedPhraseFill: RepPhrase = DefPhrase; break;
    default: break;
  }
  const WordList* first_seven[7] = {&AdjectiveList, &SubjectPronounList, &ObjectPronounList,
                                    &NameList, &NounList, &AdverbList, &VerbList};
  for (int i = 0; i < 7; ++i) RandWordLists[i] = FarOfData(first_seven[i]);
  FillBuffer();
}

void DiskBuffer::FillBuffer() {
  if (FillType < kRepeatCharFill || FillType > kRepeatedPhraseFill) return;
  uint8_t* out = Memory().Span(WBuffer, BufferWLength);
  switch (FillType) {
    case kRepeatCharFill: RepeatCharFill(out); break;
    case kSeqCharFill: SeqCharFill(out); break;
    case kSeqBinaryFill: SeqBinaryFill(out); break;
    case kIncBinaryFill: IncBinaryFill(out); break;
    case kRandCharFill: RandCharFill(out); break;
    case kRandBinaryFill: RandBinaryFill(out); break;
    case kRandWordFill: RandWordFill(out); break;
    case kRandSentenceFill: RandSentenceFill(out); break;
    case kRepeatedPhraseFill: RepeatedPhraseFill(out); break;
  }
}

void DiskBuffer::RepeatCharFill(uint8_t* out) { std::memset(out, SeqChar, BufferWLength); }

void DiskBuffer::SeqCharFill(uint8_t* out) {
  uint8_t c = SeqChar;
  for (uint16_t i = 0; i < BufferWLength; ++i) {
    out[i] = c;
    if (c == '\n') c = SeqChar;
    else if (c == '\r') c = '\n';
    else if (c == '~') c = '\r';
    else ++c;
  }
}

void DiskBuffer::SeqBinaryFill(uint8_t* out) {
  uint8_t c = SeqChar;
  for (uint16_t i = 0; i < BufferWLength; ++i) out[i] = c++;
}

void DiskBuffer::IncBinaryFill(uint8_t* out) {
  uint8_t c = SeqChar;
  for (uint16_t i = 0; i < BufferWLength; ++i) {
    out[i] = c;
    if (c + IncStep < 256) {
      c = uint8_t(c + IncStep);
      continue;
    }
    ++SeqChar;
    if (SeqChar == IncStep) {
      if (++IncStep == 0) IncStep = 1;
      SeqChar = 0;
    }
    c = SeqChar;
  }
}

void DiskBuffer::RandCharFill(uint8_t* out) {
  for (uint16_t i = 0; i < BufferWLength; ++i) {
    uint32_t c;
    do c = Random(127);
    while (c < 32);
    out[i] = uint8_t(c);
  }
}

void DiskBuffer::RandBinaryFill(uint8_t* out) {
  for (uint16_t i = 0; i < BufferWLength; ++i) out[i] = uint8_t(Random(255));
}

void DiskBuffer::RandWordFill(uint8_t* out) {
  char piece[66] = "";
  const char* next = piece;
  uint16_t words_done = 0;
  for (uint16_t i = 0; i < BufferWLength; ++i) {
    if (*next == 0) {
      const uint32_t list = Random(7);
      const WordList& words = Memory().at<WordList>(RandWordLists[list]);
      std::snprintf(piece, sizeof piece - 2, "%s ", Memory().CString(words.SelectRandomWord()));
      ++words_done;
      if (WordsPerLine != 0 && words_done % WordsPerLine == 0) std::strcat(piece, "\r\n");
      next = piece;
    }
    out[i] = uint8_t(*next++);
  }
}

void DiskBuffer::RepeatedPhraseFill(uint8_t* out) {
  const char* phrase = RepPhrase.IsNull() ? "" : Memory().CString(RepPhrase);
  const size_t length = std::strlen(phrase);
  if (length == 0) {
    std::memset(out, 0, BufferWLength);
    return;
  }
  for (uint16_t i = 0; i < BufferWLength; ++i) out[i] = uint8_t(phrase[i % length]);
}

FarPtr DiskBuffer::RandPosition() { return RandPosition(ModuleRng()); }

FarPtr DiskBuffer::RandPosition(RNG& rng) {
  // A record as long as the buffer, or nearly, has one place: the start.
  const int32_t room = int32_t(BufferWLength) - int32_t(BufferRecLen);
  const uint16_t range = uint16_t(room / 4);
  const uint32_t templong = range != 0 ? Random(rng, range) : 0;
  STREAM_ASSERT(room >= 0 && int32_t(templong * 4) <= room,
                "templong*4 <= (BufferWLength - BufferRecLen)", "diskbuff");
  return WBuffer + int32_t(templong * 4);
}

}  // namespace vt::stream
