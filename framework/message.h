#pragma once
#include <cstdint>

namespace vt {

// Message ids shared by the shell and every module.
enum MessageId : int16_t {
  MSG_NULL = 0,
  MSG_RUN_TEST = 1,
  MSG_STATUS = 2,
  MSG_INTERIM_RESULT = 3,
  MSG_RESULT = 4,
  MSG_GET_MEMORY = 6,
  MSG_SET_MEMORY = 7,
  MSG_FREE_MEMORY = 8,
  MSG_SPAWN = 9,
  MSG_SPAWN_STATUS = 10,
  MSG_RESTORE_SCREEN = 11,
  MSG_WARNING = 14,
  MSG_ERROR = 15,
  MSG_DIALOG = 16,
  MSG_VERIFY_PARAMS = 17,
  MSG_IN_USE = 21,
  MSG_CRIT_ERR_WANTED = 22,
  MSG_SET_CRIT_ERR = 23,
  MSG_CONFIG_WANTED = 24,
  MSG_SET_CONFIG = 25,
  MSG_STRINGS_WANTED = 50,
  MSG_STRINGS = 51,
  MSG_END_OF_GROUP = 96,
  MSG_FORCE_CANCEL = 97,
  MSG_CANCEL_TEST = 98,
  MSG_DONE = 99,
};

constexpr int kMessageSlots = 100;
constexpr int kMessageTextSize = 128;

#pragma pack(push, 1)
// One message: a 16-bit id and a NUL-terminated text of at most 127 characters.
struct MESSAGE {
  int16_t Id;
  char Text[kMessageTextSize];
};
#pragma pack(pop)
static_assert(sizeof(MESSAGE) == 130);

}  // namespace vt
