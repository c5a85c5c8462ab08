// The sentence grammar of fill mode 7: subject, verb, object, ending punctuation.
#include <cstring>

#include "modules/stream/diskbuff.h"
#include "modules/stream/rand64.h"
#include "platform/machine.h"

namespace vt::stream {
namespace {

const char* Word(const WordList& list) {
  return Machine::Current().memory().CString(list.SelectRandomWord());
}

bool StartsWithVowel(const char* text) { return text[0] != 0 && std::strchr("aeiou", text[0]); }

}  // namespace

char* AddWord(char* dst, const char* word) {
  std::strcat(dst, word);
  std::strcat(dst, " ");
  return dst;
}

int IsLowercase(const char* text) { return text[0] >= 'a' && text[0] <= 'z'; }

void MakeCapital(char* text) {
  if (IsLowercase(text)) text[0] = char(text[0] - 'a' + 'A');
}

void DiskBuffer::GetNounPhrase(char* dst) {
  char phrase[kNounPhraseBytes] = "";
  if (Random(8) == 0) AddWord(phrase, Word(AdjectiveList));
  std::strcat(phrase, Random(8) != 0 ? Word(NounList) : Word(NameList));
  dst[0] = 0;
  if (IsLowercase(phrase)) {
    switch (Random(6)) {
      case 0:
      case 1: std::strcpy(dst, StartsWithVowel(phrase) ? "an " : "a "); break;
      case 5: std::strcpy(dst, "some "); break;
      default: std::strcpy(dst, "the "); break;
    }
  }
  std::strcat(dst, phrase);
}

void DiskBuffer::GetJoinedNounPhrase(char* dst) {
  GetNounPhrase(dst);
  if (Random(15) == 0) {
    std::strcat(dst, Word(ObjectConjunctionList));
    char second[kNounPhraseBytes];
    GetNounPhrase(second);
    std::strcat(dst, second);
  }
}

void DiskBuffer::GetSubject(char* dst) {
  if (Random(20) != 0) {
    GetJoinedNounPhrase(dst);
  } else {
    std::strcpy(dst, Word(SubjectPronounList));
  }
  std::strcat(dst, " ");
  MakeCapital(dst);
}

void DiskBuffer::GetVerb(char* dst) {
  dst[0] = 0;
  if (Random(8) == 0) AddWord(dst, Word(AdverbList));
  AddWord(dst, Word(VerbList));
}

void DiskBuffer::GetObject(char* dst) {
  if (Random(20) != 0) {
    GetJoinedNounPhrase(dst);
  } else {
    std::strcpy(dst, Word(ObjectPronounList));
  }
}

void DiskBuffer::GetSentenceEnd(char* dst) {
  if (Random(4) != 0) {
    std::strcpy(dst, ".  ");
  } else if (Random(2) != 0) {
    std::strcpy(dst, ".\r\n\r\n");
  } else {
    std::strcpy(dst, Word(EndingPunctuationList));
  }
}

void DiskBuffer::RandSentenceFill(uint8_t* out) {
  char piece[kPieceBytes] = "";
  const char* next = piece;
  int part = 1;
  for (uint16_t i = 0; i < BufferWLength; ++i) {
    while (*next == 0) {
      switch (part) {
        case 1: GetSubject(piece); break;
        case 2: GetVerb(piece); break;
        case 3: GetObject(piece); break;
        default: GetSentenceEnd(piece); break;
      }
      part = part % 4 + 1;
      next = piece;
    }
    out[i] = uint8_t(*next++);
  }
}

}  // namespace vt::stream
