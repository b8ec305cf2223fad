#include "sdk/device/small_file.h"

#include "framework/base/file_log.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/session/link_turn.h"

namespace pellix {

// All in one turn, so that two callers can't get each other's file.
int CSdkCpp::SdkDownloadSmallFile(int id, int msg_id, const Message& request, SmallFile* file) {
  const LinkTurn turn(id, g_nReqTimeOut, "CSdkCpp::SdkDownloadSmallFile", msg_id);
  if (turn.error()) return turn.error();
  const std::shared_ptr<LoginState> state = StateOf(id);
  state->ClearSmallFile();
  if (const int result = turn.SendMsgWait({msg_id, &request})) return result;
  *file = state->TakeSmallFile();
  return file->data ? 0 : ERR_ACK_NO_DATA;
}

HandlerResult TakeSmallFile(const char* operation, const IConnection& connection,
                            const CMsgPackage& package) {
  CDataLinkData* link = RequireLink({operation, AnswerLog::kMsgIdAndSeq}, connection, package);
  if (!link) return kNoLinkData;
  LOG_AS(operation, kLogInfo, ":recv small file fd! %d, fileLen=%d, nLoginID=%d",
         connection.GetFd(), package.GetBodyLen(), link->GetId());
  // Stored only when awaited: the late answer to an earlier download is not this caller's file.
  link->slot().Complete(package.GetSeq(), [&](const PendingRequest&) {
    const auto state = LoginStateRegistry::Instance().Find(link->GetId());
    return state && state->StoreSmallFile(package.GetBody()) ? 0 : ERR_WAIT_TIMEOUT;
  });
  return kAnswerTaken;
}

}  // namespace pellix
