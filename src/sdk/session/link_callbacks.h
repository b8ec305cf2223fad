// What the application gave when it started a link.
#pragma once

#include <cstdint>

#include "pellix/types.h"

namespace pellix {

// Reports the end of a database export or import; `json` names the file on the recorder.
using DatabaseCallback = void(PELLIX_CALL*)(int link_id, int result, const char* json, void* user);

// Each kind of link fills the members it uses.
struct LinkCallbacks {
  PellixDataCallback data = nullptr;
  PellixNoHeadCallback no_head = nullptr;
  PellixEndCallback end = nullptr;
  PellixTalkCallback talk = nullptr;
  DatabaseCallback database = nullptr;
  int32_t talk_flag = 0;
  int32_t user_value1 = 0;
  int32_t user_value2 = 0;
  void* user_data = nullptr;
};

}  // namespace pellix
