#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/memory/far_ptr.h"

namespace vt::stream {

// The words of the generated text. Duplicates weight the draws.
namespace words {

inline constexpr const char* kAdjectives[] = {
    "azure", "amber", "active", "big", "bad", "base", "blue", "cold", "cavernous", "cute",
    "deft", "designated", "damp", "enormous", "envious", "enhanced", "fat", "full-featured",
    "fantastic", "good", "golden", "glowing", "green", "hollow", "happy", "invisible",
    "indigo", "jumping", "kind", "large", "lush", "mild", "milky", "ordered", "purple",
    "prime", "quiet", "quick", "rich", "red", "some of", "small", "state-of-the-art",
    "tiny", "tight", "ugly", "wild", "within", "yellow",
};
inline constexpr const char* kSubjectPronouns[] = {
    "he", "she", "it", "I", "they", "you", "we",
};
inline constexpr const char* kObjectPronouns[] = {
    "him", "her", "me", "them", "us", "you",
};
inline constexpr const char* kNames[] = {
    "Alvira", "Arnelle", "Bettrin", "Brodan", "Corwin Tallisford", "Davo", "Delmy", "Dorn",
    "Eb", "Fennick", "Gerrold T. Wemby, Esq.", "Haldor the XII", "Jasko", "Jorla", "Jem",
    "Kiv", "Lunet", "Mossy", "Merrow", "Nolwen", "Osgar", "Pell", "Rulf", "Rulf the Bear",
    "Rennick", "Stavro", "Tobin", "Valdo", "Wendel",
};
inline constexpr const char* kNouns[] = {
    "astronaut", "atom", "attache", "atrium", "architect", "admiral", "advantage", "agency",
    "baseball", "banana", "beast", "bottom", "bacon", "boat", "banker", "bin", "bridge",
    "cord", "carton", "creator", "code", "connection", "cache", "computer", "dial",
    "diamond", "dock", "defect", "dustpan", "endpoint", "ensemble", "executive", "eyeball",
    "farm", "floppy disk", "field", "foot", "grog", "Gypsy", "goal", "hammer", "hose",
    "hard disk", "Hades", "humus", "irritation", "joystick", "juggler", "knockwurst",
    "kook", "knife", "library", "lair", "libation", "mime", "monster", "modem",
    "microprocessor", "noise", "nothing", "nebula", "novice", "olive", "oxford", "organ",
    "parameter", "PC", "picture", "paradox", "queen", "rose", "regatta", "renter",
    "sausage", "sinner", "salmon", "system", "server", "top", "tiger", "tyrant", "uneven",
    "upheaval", "view", "vow", "woods", "water", "weirdo", "xylophone", "yucca", "yarn",
    "yellow ribbon", "zoo",
};
inline constexpr const char* kAdverbs[] = {
    "always", "barely", "carefully", "cleverly", "effectively", "finally", "glowingly",
    "initially", "joyously", "momentarily", "normally", "never", "occasionally",
    "sometimes", "usually",
};
inline constexpr const char* kVerbs[] = {
    "admits", "admitted", "asked", "are", "are looking at", "are near", "baked", "bounced",
    "built", "charged", "closed", "closes", "contorted", "controlled", "darkened",
    "declined", "designed", "designed to provide", "disgorged", "entered", "enthralled",
    "examined", "eats", "fed", "feeds", "froze", "grated", "gutted", "has",
    "has been closed by", "has eaten", "has used", "have", "haunted", "hanged", "is",
    "is closing", "is eating", "is supplying", "is looking at", "is similar to", "is using",
    "is looking at", "is presenting", "influences", "influenced", "inverted", "jiggled",
    "killed", "likes", "looks at", "looked at", "lives near", "lubricated", "mimicked",
    "munched", "neutralized", "opens", "opened", "owned", "peptized", "perforated",
    "presented", "provides", "purchased", "questioned", "reads", "runs with", "rubbed",
    "received", "released", "sailed", "sees", "selected", "served", "talks to", "tied",
    "trampled", "undid", "voided", "warmed", "was answered by", "was closed to",
    "was opened by", "was sent to", "was released from", "will be getting", "will have had",
    "will attempt to see", "will open", "wrapped",
};
inline constexpr const char* kConjunctions[] = {
    "and", "and", "and", "and", "or", "or",
};
inline constexpr const char* kObjectConjunctions[] = {
    " and ", " and ", " and ", " and ", " or ", " or ", ", ",
};
inline constexpr const char* kEndingPunctuation[] = {
    ".\r\n\r\n     ",
    ".\r\n\r\n     ",
    ".\r\n\r\n     ",
    ".\r\n\f\r\n     ",
    ".\r\n\r\n\r\n\r\n",
    ".\r\n\r\nFor example:\r\n\r\n",
    ".\r\n\r\n\r\nExamples\r\n--------\r\n\r\n",
    ".\r\n\f\r\n",
    "?  ",
    "?  ",
    "?\r\n\r\n",
    "!  ",
    "; ",
    ", and ",
    ", and ",
    ", and ",
    ", and ",
    " and ",
    " and ",
    ", but ",
    " but ",
    " but ",
};

template <size_t N>
constexpr size_t PoolBytes(const char* const (&table)[N]) {
  size_t bytes = 0;
  for (const char* w : table) bytes += std::char_traits<char>::length(w) + 1;
  return bytes;
}

}  // namespace words

// The word tables as they lie in the module's data segment: arrays of far pointers to
// NUL-terminated words kept in one pool.
struct WordTables {
  FarPtr Adjectives[std::size(words::kAdjectives)];
  FarPtr SubjectPronouns[std::size(words::kSubjectPronouns)];
  FarPtr ObjectPronouns[std::size(words::kObjectPronouns)];
  FarPtr Names[std::size(words::kNames)];
  FarPtr Nouns[std::size(words::kNouns)];
  FarPtr Adverbs[std::size(words::kAdverbs)];
  FarPtr Verbs[std::size(words::kVerbs)];
  FarPtr Conjunctions[std::size(words::kConjunctions)];
  FarPtr ObjectConjunctions[std::size(words::kObjectConjunctions)];
  FarPtr EndingPunctuation[std::size(words::kEndingPunctuation)];
  char Pool[words::PoolBytes(words::kAdjectives) + words::PoolBytes(words::kSubjectPronouns) +
            words::PoolBytes(words::kObjectPronouns) + words::PoolBytes(words::kNames) +
            words::PoolBytes(words::kNouns) + words::PoolBytes(words::kAdverbs) +
            words::PoolBytes(words::kVerbs) + words::PoolBytes(words::kConjunctions) +
            words::PoolBytes(words::kObjectConjunctions) +
            words::PoolBytes(words::kEndingPunctuation)];

  // Copies the words into the pool and points every entry at its word; `self` is the
  // far address of this record.
  void LayOut(FarPtr self);
};

}  // namespace vt::stream
