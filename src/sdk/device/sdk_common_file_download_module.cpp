#include "sdk/device/sdk_common_file_download_module.h"

#include <string>

#include "framework/base/file_log.h"
#include "json/json_convert.h"
#include "protocol/message_ids.h"
#include "sdk/device/small_file.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/session/link_turn.h"

namespace pellix {
namespace {

// The recorder's folder that holds database files.
constexpr uint32_t kDatabaseDirType = 1;

HandlerResult Close(IConnection& connection, CloseReason reason) {
  connection.CloseConnection(CloseMode::kForce, reason);
  return kAnswerRefused;
}

// False when the link is open and has no data callback.
bool CallDataCallback(CDataLinkData& link, PellixDataFlag flag, const void* data, int size) {
  const CallbackGate::Pass pass(link.gate());
  if (!pass) return true;
  if (pass->data) pass->data(static_cast<int>(link.GetId()), flag, data, size, pass->user_data);
  return pass->data != nullptr;
}

HandlerResult NotifyDatabase(const char* operation, const char* what, IConnection& connection,
                             const CMsgPackage& package) {
  CDataLinkData* link = LinkOf(connection);
  if (!link) {
    LOG_AS(operation, kLogError,
           " error:notify %s database no call back , fd=%d, linkData=%p, p=%p ", what,
           connection.GetFd(), Address(link), Address(&connection));
    return Close(connection, CLOSE_REASON_DATABASE_NO_LINK_DATA);
  }
  const CallbackGate::Pass pass(link->gate());
  if (!pass || !pass->database) return Close(connection, CLOSE_REASON_DATABASE_NO_CALLBACK);
  NvrMsg::AckMsg ack;
  if (!SafeParseFromArray(ack, package.GetBody())) {
    LOG_AS(operation, kLogError,
           " error:ReqCommonFileDownloadStart ParseFromArray failed fd: %d, p:%p",
           connection.GetFd(), Address(&connection));
    return kAnswerRefused;
  }

  NvrMsg::ReqCommonFileDownloadStart file;
  file.set_dir_type(kDatabaseDirType);
  file.set_file_name(ack.result_str());
  pass->database(static_cast<int>(link->GetId()), ack.nresult(), pb2json(file, Bytes::kRaw).c_str(),
                 pass->user_data);
  return kAnswerTaken;
}

}  // namespace

int CSdkCpp::SdkCommonFileDownload(int transfer_id, int msg_id, const Message& request,
                                   PellixDataCallback callback, void* user) {
  const uint32_t timeout_ms = g_nReqTimeOut;
  const LinkTurn turn(transfer_id, timeout_ms, "CSdkCpp::SdkCommonFileDownload", msg_id);
  if (turn.error()) return turn.error();

  CDataLinkData& link = turn.link();
  LinkCallbacks callbacks = link.gate().Get();
  callbacks.data = callback;
  callbacks.user_data = user;
  link.gate().Set(callbacks);
  // It stays only if no answer comes, so that a late one finds it passed.
  link.SetDeadline(timeout_ms);
  const auto on_done = [&](int result) {
    if (result != ERR_WAIT_TIMEOUT) link.ClearDeadline();
    if (result == 0) return;
    callbacks.data = nullptr;
    link.gate().Set(callbacks);
  };
  const int result = turn.SendMsgWait({msg_id, &request, nullptr, nullptr, on_done});
  if (result != 0) {
    LOG_ERROR("SendMsg down common file failed ret=%d %d", result, platform::LastSocketError());
  }
  return result;
}

int CSdkCommonFileDownloadModule::Init() {
  HandleMsg(ACK_COMMON_FILE_DOWNLOAD_START, OnAckCommonFileDownloadStart);
  HandleMsg(DATA_COMMON_FILE_DOWNLOAD, OnCommonFileDownloadData);
  HandleMsg(NOTIFY_COMMON_FILE_DOWNLOAD_END, OnAckCommonFileDownloadEnd);
  HandleMsg(ACK_COMMON_SMALL_FILE_DOWNLOAD, OnAckSmallCommonFileDownloadStart);
  HandleMsg(NOTIFY_EXPORT_DATABASE, OnNotifyExportDatabase);
  HandleMsg(NOTIFY_IMPORT_DATABASE, OnNotifyImportDatabase);
  return 0;
}

int CSdkCommonFileDownloadModule::OnAckCommonFileDownloadStart(IConnection& connection,
                                                               const CMsgPackage& package) {
  CDataLinkData* link = RequireLink("CSdkCommonFileDownloadModule::OnAckCommonFileDownloadStart",
                                    connection, package);
  if (!link) return kNoLinkData;
  if (link->IsTimeOut()) {
    LOG_ERROR("ack preview timeout: fd=%d, loginID=%d", connection.GetFd(), link->GetId());
    return Close(connection, CLOSE_REASON_COMMON_FILE_ACK_LATE);
  }
  connection.GetDataStatistics().packets = 0;

  // It need not be awaited: a compressed bundle is announced after its request has been answered.
  const int taken = link->slot().OnAckRequest(
      package, [link](const NvrMsg::AckMsg& ack) { link->SetServerLinkId(ack.server_link_id()); });
  NvrMsg::AckMsg ack;
  if (!SafeParseFromArray(ack, package.GetBody())) {
    LOG_ERROR("OnParseRequest failed fd! %d, seq=%d, ret:%d", connection.GetFd(), package.GetSeq(),
              taken);
    return Close(connection, CLOSE_REASON_COMMON_FILE_ACK_BAD);
  }
  if (ack.nresult() == 0) {
    const uint64_t size = SizeIn(ack);
    CallDataCallback(*link, PELLIX_DATA_FILE_SIZE, &size, 0);
  }
  return kAnswerTaken;
}

int CSdkCommonFileDownloadModule::OnCommonFileDownloadData(IConnection& connection,
                                                           const CMsgPackage& package) {
  CDataLinkData* link = LinkOf(connection);
  if (!link) {
    LOG_ERROR("preview video no call back , stop, fd=%d, linkData=%p, p=%p ", connection.GetFd(),
              Address(link), Address(&connection));
    return Close(connection, CLOSE_REASON_FILE_DATA_NO_LINK_DATA);
  }
  if (connection.GetDataStatistics().packets++ == 0) {
    LOG_AT(kLogError, ":preview first packet received , fd=%d, clientID=%d, cost time=%d ms",
           connection.GetFd(), link->GetId(), link->AgeMs());
  }
  link->recv_bytes() += package.GetBody().size();
  return CallDataCallback(*link, package.GetSeq() == 1 ? PELLIX_DATA_FIRST : PELLIX_DATA_NEXT,
                          package.GetBody().data(), package.GetBodyLen())
             ? kAnswerTaken
             : Close(connection, CLOSE_REASON_FILE_DATA_NO_CALLBACK);
}

int CSdkCommonFileDownloadModule::OnAckCommonFileDownloadEnd(IConnection& connection,
                                                             const CMsgPackage& /*package*/) {
  CDataLinkData* link = LinkOf(connection);
  if (!link) {
    LOG_ERROR("ack file down end no call back , stop, fd=%d, linkData=%p, p=%p ",
              connection.GetFd(), Address(link), Address(&connection));
    return Close(connection, CLOSE_REASON_FILE_END_NO_LINK_DATA);
  }
  return CallDataCallback(*link, PELLIX_DATA_FILE_END, nullptr, 0)
             ? kAnswerTaken
             : Close(connection, CLOSE_REASON_FILE_END_NO_CALLBACK);
}

int CSdkCommonFileDownloadModule::OnAckSmallCommonFileDownloadStart(IConnection& connection,
                                                                    const CMsgPackage& package) {
  return TakeSmallFile("CSdkCommonFileDownloadModule::OnAckSmallCommonFileDownloadStart",
                       connection, package);
}

int CSdkCommonFileDownloadModule::OnNotifyExportDatabase(IConnection& connection,
                                                         const CMsgPackage& package) {
  return NotifyDatabase("CSdkCommonFileDownloadModule::OnNotifyExportDatabase", "export",
                        connection, package);
}

int CSdkCommonFileDownloadModule::OnNotifyImportDatabase(IConnection& connection,
                                                         const CMsgPackage& package) {
  return NotifyDatabase("CSdkCommonFileDownloadModule::OnNotifyImportDatabase", "import",
                        connection, package);
}

}  // namespace pellix
