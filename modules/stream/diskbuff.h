#pragma once
#include <cstdint>

#include "modules/stream/rand64.h"
#include "modules/stream/word_list.h"
#include "platform/memory/far_ptr.h"

namespace vt::stream {

// Fill modes of a DiskBuffer.
enum FillMode : int16_t {
  kRepeatCharFill = 0,
  kSeqCharFill = 1,
  kSeqBinaryFill = 2,
  kIncBinaryFill = 3,
  kRandCharFill = 4,
  kRandBinaryFill = 5,
  kRandWordFill = 6,
  kRandSentenceFill = 7,
  kRepeatedPhraseFill = 8,
};

// Sizes of the text pieces the sentence grammar builds.
constexpr int kNounPhraseBytes = 82;
constexpr int kPieceBytes = 256;

// The write data of the disk tests: a lent block filled in one of nine patterns, handed
// out in random record-sized slices. It lives in the module's data segment (its word
// lists point at the module's word tables), so it has no constructor of its own: Init
// sets it up.
class DiskBuffer {
 public:
  void Init(uint16_t length, FarPtr buffer, uint16_t record_length, int16_t mode);

  operator FarPtr() const { return WBuffer; }
  FarPtr GetWBuffer() const { return WBuffer; }
  uint16_t GetWBufferLength() const { return BufferWLength; }
  uint16_t GetRecLen() const { return BufferRecLen; }
  void SetSeqChar(uint8_t c) { SeqChar = c; }
  void SetIncSeqBin() {
    SeqChar = 0;
    IncStep = 1;
  }
  void SetRandWord(uint16_t words_per_line) { WordsPerLine = words_per_line; }
  void SetRepPhr(FarPtr phrase) { RepPhrase = phrase; }

  void FillBuffer();
  // Start of a random slice of BufferRecLen bytes, 4-byte aligned inside the buffer.
  FarPtr RandPosition();
  // The same drawn from a generator the caller looked up once (a timed loop).
  FarPtr RandPosition(RNG& rng);

  // Pieces of the generated text, NUL-terminated.
  void GetNounPhrase(char* dst);  // at least kNounPhraseBytes
  void GetSubject(char* dst);     // at least kPieceBytes, as the three below
  void GetVerb(char* dst);
  void GetObject(char* dst);
  void GetSentenceEnd(char* dst);

 private:
  void SetWordLists();
  void RepeatCharFill(uint8_t* out);
  void SeqCharFill(uint8_t* out);
  void SeqBinaryFill(uint8_t* out);
  void IncBinaryFill(uint8_t* out);
  void RandCharFill(uint8_t* out);
  void RandBinaryFill(uint8_t* out);
  void RandWordFill(uint8_t* out);
  void RandSentenceFill(uint8_t* out);
  void RepeatedPhraseFill(uint8_t* out);
  // A noun phrase, sometimes joined to a second one (subjects and objects).
  void GetJoinedNounPhrase(char* dst);

 public:
  uint16_t BufferWLength;
  FarPtr WBuffer;
  uint16_t BufferRecLen;
  int16_t FillType;
  uint8_t SeqChar;
  uint8_t IncStep;
  uint16_t WordsPerLine;
  FarPtr RepPhrase;
  FarPtr DefPhrase;
  WordList AdjectiveList;
  WordList SubjectPronounList;
  WordList ObjectPronounList;
  WordList NameList;
  WordList NounList;
  WordList AdverbList;
  WordList VerbList;
  WordList ConjunctionList;
  WordList ObjectConjunctionList;
  WordList EndingPunctuationList;
  FarPtr RandWordLists[7];  // the first seven lists, for mode 6
};

// Text helpers of the sentence grammar.
char* AddWord(char* dst, const char* word);  // appends the word and a blank
int IsLowercase(const char* text);
void MakeCapital(char* text);

}  // namespace vt::stream
