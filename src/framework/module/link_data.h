// What the framework needs to know of the login or link that a connection serves.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/base/ref_counter.h"
#include "framework/base/utilities.h"

namespace NvrMsg {
class LoginInfo;
}

namespace pellix {

class CMsgPackage;

// The numbers go to the application, and to the peer in progress replies.
enum class TransferState : int { kIdle = 0, kRunning = 1, kComplete = 2, kFailed = 3 };

// A whole file, in the unit of transfer progress and of transfer speed.
constexpr int kFullProgress = 10000;

// Any thread may call any operation.
class ILinkData : public CRefObjID<uint32_t> {
 public:
  // The link has been given up, or its start was not answered in time.
  virtual bool IsTimeOut() const = 0;

  // Whether a caller is waiting for the answer to the request `msg_id` sent as `seq`. If so, and
  // `request` is given, it receives a copy of what was sent.
  virtual bool IsAwaiting(uint32_t seq, int msg_id, Message* request) = 0;
  // Both end the wait for `seq` and return 0, or ERR_WAIT_TIMEOUT when nobody waits for it.
  // OnAckRequest reads the result from the body, and returns ERR_PARSE_FAILED when it can't.
  virtual int SetAckResult(uint32_t seq, int result) = 0;
  virtual int OnAckRequest(const CMsgPackage& package) = 0;

  // Whether these are the user name and password of the login that the link belongs to.
  virtual bool MatchesLogin(const NvrMsg::LoginInfo& user) const = 0;

  virtual TransferState GetTransferState() const = 0;
  virtual void SetTransferState(TransferState state) = 0;
  virtual void SetProgress(int progress) = 0;
  // Shows a received chunk to the link's data callback, if it has one.
  virtual void DeliverFileData(std::string_view chunk) = 0;
};

}  // namespace pellix
