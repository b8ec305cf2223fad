// The caller's side of opening a data link.
#pragma once

#include <cstdint>

#include "NvrMsg.pb.h"
#include "sdk/session/link_callbacks.h"
#include "sdk/session/link_turn.h"

namespace pellix {

struct LinkStart {
  const char* operation;  // For the log.
  int msg_id;
  Message& request;
  NvrMsg::LoginInfo& user_info;  // The one inside `request`; filled from the login.
  uint32_t timeout_ms;
  LinkCallbacks callbacks = {};
  NvrMsg::AckMsg* ack = nullptr;
  // Runs before a failed link is closed, while it is still the caller's turn.
  void (*on_failure)(const LinkTurn& turn, CDataLinkData& link) = nullptr;
};

// ERR_NO_CONNECTION, ERR_NO_RIGHT or 0. It does not wait for the login's turn.
int CheckRight(uint32_t login_id, Right right);

// Asks the recorder for a data link, sends the start request on it and waits for the answer. After
// a failure the link is closed, and none of its callbacks is running or will run.
int SendRequestAndWaitData(uint32_t login_id, const LinkStart& start, int* link_id);

}  // namespace pellix
