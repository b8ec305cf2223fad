// What the two sides of a file transfer say to the peer in the same way.
#pragma once

#include <cstdint>

#include "NvrMsg.pb.h"
#include "framework/base/result_codes.h"
#include "framework/module/connection_interface.h"
#include "framework/module/packet_dispatch.h"

namespace pellix {

inline void SendTransferControl(IConnection& connection, int msg_id,
                                NvrMsg::FileTransferCtlCode code, uint64_t data) {
  NvrMsg::ReqFileTransferControl control;
  control.set_ctl_code(code);
  control.set_ctl_data(data);
  connection.SendMsg(msg_id, &control);
}

inline void AckTransferControl(IConnection& connection, int msg_id, uint32_t seq,
                               NvrMsg::FileTransferCtlCode code) {
  NvrMsg::AckMsg reply;
  reply.set_nresult(0);
  reply.set_result_data(code);
  connection.SendMsg(msg_id, &reply, seq);
}

// Returns `code`. Whether the peer hears of it is up to the handler of EVENT_COMMON_ERROR.
inline int RefuseRequest(IConnection& connection, uint32_t seq, int code) {
  RaiseEvent(EVENT_COMMON_ERROR, {static_cast<int>(seq), &connection, code});
  return code;
}

// A peer may start a transfer only with the credentials of the login that the link belongs to.
template <class Request>
bool MayStartTransfer(const IConnection& connection, const Request& request) {
  const ILinkData* link = connection.GetLinkData();
  return link && request.has_user_info() && link->MatchesLogin(request.user_info());
}

// Never 0, which the peer would take for success.
inline int FileErrorCode(int error) {
  const int code = ErrnoToResultCode(error);
  return code != 0 ? code : ERR_LOCAL_FILE_FAILED;
}

}  // namespace pellix
