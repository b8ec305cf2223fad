#include "sdk/device/sdk_upgrade_module.h"

#include <optional>
#include <string>

#include "framework/base/file_log.h"
#include "framework/base/scope_exit.h"
#include "framework/module/packet_dispatch.h"
#include "framework/net/udp_socket_handler.h"
#include "protocol/message_ids.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/runtime/sdk_main_frame.h"
#include "sdk/session/answers.h"
#include "sdk/session/link_turn.h"
#include "sdk/session/sdk_global_data_module.h"

namespace pellix {
namespace {

constexpr uint16_t kUpgradePort = 7010;
// Only the key under which the link is filed like a login; neither is ever sent.
constexpr char kUpgradeUser[] = "upgrade_user";
constexpr char kPlaceholderPassword[] = "placeholder";

constexpr uint32_t kUpgradeSeq = 1;
constexpr uint32_t kActionWaitMs = 20000;
constexpr uint32_t kQueryWaitMs = 5000;
constexpr size_t kBackupNameRecordSize = 64;

struct Command {
  const char* operation;  // For the log, like `name`.
  const char* name;
  int msg_id;
  uint32_t timeout_ms;
  // Where given, the log tells a failed send from a failed wait.
  const char* answer_name = nullptr;
};

void LogFailure(const Command& command, int result) {
  const bool in_wait = command.answer_name && result != ERR_SEND_FAILED;
  const char* const send = command.answer_name ? "SendData" : "SendMsg";
  LOG_AS(command.operation, kLogError, " error:%s %s failed ret=%d %d", in_wait ? "wait" : send,
         in_wait ? command.answer_name : command.name, result, platform::LastSocketError());
}

int SendCmdWait(int upgrade_id, const Command& command, NvrMsg::AckMsg* ack,
                std::string_view body = {}) {
  const LinkTurn turn(upgrade_id, command.timeout_ms, command.operation, command.msg_id);
  if (turn.error()) return turn.error();
  LOG_AS(command.operation, kLogInfo, ":begin SendMsg %s %d", command.name, upgrade_id);
  const int result = turn.link().SendMsgDataWait(turn.connection(), {command.msg_id, nullptr, ack},
                                                 body, {}, command.timeout_ms, kUpgradeSeq);
  if (result != 0) LogFailure(command, result);
  if (command.msg_id == REQ_MSG_DO_UPGRADE) {
    // Written whatever the answer: tools that read the log wait for this line.
    LOG_AS(command.operation, kLogInfo, ":upgrade start ok upgradeID=%d fd=%d, p=%p", upgrade_id,
           turn.connection().GetId(), Address(&turn.connection()));
  }
  return result;
}

// The record always ends with a NUL.
std::string BackupNameRecord(const std::string& name) {
  std::string record = name.substr(0, kBackupNameRecordSize - 1);
  record.resize(kBackupNameRecordSize);
  return record;
}

// Every request has the same seq, so an answer is told by its message id, the request's plus one.
// `read(body, ack)` gives the result; it is called only for a body of at least `size` bytes.
template <class Read>
int TakeAnswer(IConnection& connection, const CMsgPackage& package, size_t size, Read read) {
  CDataLinkData* link = LinkOf(connection);
  if (!link) return kAnswerTaken;
  link->slot().Complete(package.GetSeq(), [&](const PendingRequest& request) -> std::optional<int> {
    if (request.msg_id + 1 != package.GetMsgId()) return std::nullopt;
    if (package.GetBody().size() < size) return ERR_PARSE_FAILED;
    NvrMsg::AckMsg unwanted;
    return read(package.GetBody(), request.ack ? *request.ack : unwanted);
  });
  return kAnswerTaken;
}

}  // namespace

int CSdkCpp::GetUpgradeLink(int login_id, int* upgrade_id) {
  const DeviceRef device = CNvrDevMgr::Get().GetLoginDev(login_id);
  if (!device) {
    LOG_INFO("GetLoginDev failed, loginID=%d", login_id);
    return ERR_NO_CONNECTION;
  }
  return GetUpgradeLink(device->key().ip, upgrade_id);
}

int CSdkCpp::GetUpgradeLink(const std::string& address, int* upgrade_id) {
  CSdkMainFrame& frame = CSdkMainFrame::Instance();
  const DeviceRef device =
      frame.GetOrCreateLoginDev({address, kUpgradePort, {kUpgradeUser, kPlaceholderPassword}});
  if (!device) return ERR_NEW_FAILED;
  ScopeExit give_up([&] { Sessions().EndLogin(*device, CLOSE_REASON_UPGRADE_STOP); });

  int status = 0;
  const ConnectionRef connection =
      CUdpSocketHandler::Instance().DoConnect(kUpgradePort, address, 0, &status, &frame);
  if (!connection) {
    LOG_ERROR("DoConnect failed: ip=%s:%d, err=%d", address.c_str(), kUpgradePort, status);
    return ERR_DO_CONNECT_FAILED;
  }
  // Anybody may know the placeholder, so it must not pass for a login.
  device->command_link().DropCredentials();
  connection->SetLinkData(LinkRef(&device->command_link()));
  connection->SetTimeoutEventFlag(true);
  RaiseEvent(EVENT_REGISTER_CONNECTION, {connection->GetFd(), connection.get()});
  frame.AddConnectionToThread(*connection, kLeastLoadedThread);
  // Replaced already, by somebody who could not find the connection to close it.
  if (device->command_link().GetState() == LinkState::kEnded) return ERR_LINK_CLOSED;

  LOG_INFO("upgrade start ok upgradeID=%d fd=%d, p=%p", device->GetId(), connection->GetId(),
           Address(connection.get()));
  give_up.Dismiss();
  *upgrade_id = static_cast<int>(device->GetId());
  return 0;
}

int CSdkCpp::UpgradeStart(int upgrade_id) {
  return SendCmdWait(
      upgrade_id,
      {"CSdkCpp::UpgradeStart", "REQ_MSG_DO_UPGRADE", REQ_MSG_DO_UPGRADE, kActionWaitMs}, nullptr);
}

int CSdkCpp::GetUpgradeStatus(int upgrade_id, int* status, int* progress) {
  constexpr Command kCommand{"CSdkCpp::GetUpgradeStatus", "REQ_MSG_GET_UPGRADE_PROCESS",
                             REQ_MSG_GET_UPGRADE_PROCESS, kQueryWaitMs};
  NvrMsg::AckMsg ack;
  if (const int result = SendCmdWait(upgrade_id, kCommand, &ack)) return result;
  *status = static_cast<int>(ack.result_data());
  *progress = static_cast<int>(ack.result_data2());
  return 0;
}

int CSdkCpp::GetNvrBackupList(int upgrade_id, std::vector<std::string>* names) {
  constexpr Command kCommand{"CSdkCpp::GetNvrBackupList", "REQ_MSG_GET_BACKUP_LIST",
                             REQ_MSG_GET_BACKUP_LIST, kQueryWaitMs};
  NvrMsg::AckMsg ack;
  if (const int result = SendCmdWait(upgrade_id, kCommand, &ack)) return result;
  *names = SplitString(ack.result_str(), " ");
  return 0;
}

int CSdkCpp::RecoverNvrBackup(int upgrade_id, const std::string& name) {
  constexpr Command kCommand{"CSdkCpp::RecoverNvrBackup", "REQ_MSG_DO_BACKUP_RECOVER",
                             REQ_MSG_DO_BACKUP_RECOVER, kActionWaitMs, "ACK_MSG_DO_BACKUP_RECOVER"};
  return SendCmdWait(upgrade_id, kCommand, nullptr, BackupNameRecord(name));
}

int CSdkCpp::DeleteNvrBackup(int upgrade_id, const std::string& name) {
  constexpr Command kCommand{"CSdkCpp::DeleteNvrBackup", "REQ_MSG_DO_BACKUP_DELETE",
                             REQ_MSG_DO_BACKUP_DELETE, kActionWaitMs, "ACK_MSG_DO_BACKUP_DELETE"};
  return SendCmdWait(upgrade_id, kCommand, nullptr, BackupNameRecord(name));
}

int CSdkCpp::UpgradeStop(int upgrade_id) {
  const DeviceRef device = CNvrDevMgr::Get().GetPoint(upgrade_id);
  // A login's id, given by mistake, must not end that login.
  if (!device || device->key().port != kUpgradePort ||
      device->key().credentials.user_name != kUpgradeUser) {
    return ERR_NO_CONNECTION;
  }
  const bool was_open = static_cast<bool>(Sessions().GetOpenConnection(upgrade_id));
  Sessions().EndLogin(*device, CLOSE_REASON_UPGRADE_STOP);
  return was_open ? 0 : ERR_NO_CONNECTION;
}

int CSdkUpgradeModule::Init() {
  HandleMsg(ACK_MSG_DO_UPGRADE, OnAckResult);
  HandleMsg(ACK_MSG_GET_UPGRADE_PROCESS, OnAckUpgradeProcess);
  HandleMsg(ACK_MSG_GET_BACKUP_LIST, OnAckBackupList);
  HandleMsg(ACK_MSG_DO_BACKUP_RECOVER, OnAckResult);
  HandleMsg(ACK_MSG_DO_BACKUP_DELETE, OnAckResult);
  return 0;
}

void CSdkUpgradeModule::UnInit() { PRINT_UNINIT(); }

int CSdkUpgradeModule::OnAckResult(IConnection& connection, const CMsgPackage& package) {
  return TakeAnswer(connection, package, sizeof(int32_t),
                    [](auto body, NvrMsg::AckMsg&) { return ReadLittleEndian<int32_t>(body, 0); });
}

int CSdkUpgradeModule::OnAckUpgradeProcess(IConnection& connection, const CMsgPackage& package) {
  return TakeAnswer(connection, package, 2 * sizeof(int32_t), [](auto body, NvrMsg::AckMsg& ack) {
    ack.set_result_data(ReadLittleEndian<uint32_t>(body, 0));
    ack.set_result_data2(ReadLittleEndian<uint32_t>(body, sizeof(int32_t)));
    return 0;
  });
}

int CSdkUpgradeModule::OnAckBackupList(IConnection& connection, const CMsgPackage& package) {
  return TakeAnswer(connection, package, 0, [](std::string_view body, NvrMsg::AckMsg& ack) {
    ack.set_result_str(std::string(body.substr(0, body.find('\0'))));
    return 0;
  });
}

}  // namespace pellix
