#include "sdk/device/sdk_alarm_module.h"

#include "framework/base/file_log.h"
#include "protocol/message_ids.h"
#include "sdk/device/small_file.h"
#include "sdk/session/answers.h"
#include "sdk/session/nvr_dev_mgr.h"

namespace pellix {
namespace {

int TakeSubscriptionAnswer(IConnection& connection, const CMsgPackage& package, bool subscribed) {
  const int result = RefusalIn(package);
  const DeviceRef device = CNvrDevMgr::Get().GetLoginDev(connection);
  if (device && result == 0) device->SetAlarmSubscribed(subscribed);
  if (CDataLinkData* link = LinkOf(connection)) link->SetAckResult(package.GetSeq(), result);
  return kAnswerTaken;
}

}  // namespace

int CSdkAlarmModule::Init() {
  HandleMsg(ACK_START_ALARM_LISTEN, OnAckAlarmStartRecvMsg);
  HandleMsg(ACK_STOP_ALARM_LISTEN, OnAckAlarmStopRecvMsg);
  HandleMsg(NOTIFY_ALARM_EVENT, OnNotifyAlarmEventMsg);
  HandleMsg(ACK_DOWNLOAD_SMALL_FILE, OnAckDownloadSmallFileMsg);
  return 0;
}

void CSdkAlarmModule::UnInit() { PRINT_UNINIT(); }

int CSdkAlarmModule::OnAckAlarmStartRecvMsg(IConnection& connection, const CMsgPackage& package) {
  LOG_INFO("alarm start msg fd! %d, msgID=%d, nLoginID=%d", connection.GetFd(), package.GetMsgId(),
           connection.GetLinkId());
  return TakeSubscriptionAnswer(connection, package, true);
}

int CSdkAlarmModule::OnAckAlarmStopRecvMsg(IConnection& connection, const CMsgPackage& package) {
  LOG_INFO("alarm stop msg fd! %d, msgID=%d, nLoginID=%d", connection.GetFd(), package.GetMsgId(),
           connection.GetLinkId());
  return TakeSubscriptionAnswer(connection, package, false);
}

int CSdkAlarmModule::OnNotifyAlarmEventMsg(IConnection& connection, const CMsgPackage& package) {
  const DeviceRef device = CNvrDevMgr::Get().GetLoginDev(connection);
  if (!device) return kNoLinkData;
  if (!device->IsAlarmSubscribed()) return kAnswerTaken;

  NvrMsg::NvrAlarmInfo alarm;
  if (!SafeParseFromArray(alarm, package.GetBody())) {
    LOG_ERROR("NvrAlarmInfo ParseFromArray failed fd! %d, msgID=%d, nLoginID=%d",
              connection.GetFd(), package.GetMsgId(), connection.GetLinkId());
    return kAnswerTaken;
  }
  // The application knows the recorder by the address that it logged in to.
  alarm.set_ip(device->key().ip);
  CNvrDevMgr::Get().NotifyAlarm(alarm);
  return kAnswerTaken;
}

int CSdkAlarmModule::OnAckDownloadSmallFileMsg(IConnection& connection,
                                               const CMsgPackage& package) {
  return TakeSmallFile("CSdkAlarmModule::OnAckDownloadSmallFileMsg", connection, package);
}

}  // namespace pellix
