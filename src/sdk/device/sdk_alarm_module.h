// Alarm subscriptions and the alarms themselves, on a login's command link.
#pragma once

#include "framework/base/singleton.h"
#include "framework/module/base_module.h"

namespace pellix {

class CSdkAlarmModule final : public CBaseModule, public ISingleton<CSdkAlarmModule> {
 public:
  CSdkAlarmModule() : CBaseModule("CSdkAlarmModule") {}

  int Init() override;
  void UnInit() override;

 private:
  static int OnAckAlarmStartRecvMsg(IConnection& connection, const CMsgPackage& package);
  static int OnAckAlarmStopRecvMsg(IConnection& connection, const CMsgPackage& package);
  static int OnNotifyAlarmEventMsg(IConnection& connection, const CMsgPackage& package);
  static int OnAckDownloadSmallFileMsg(IConnection& connection, const CMsgPackage& package);
};

}  // namespace pellix
