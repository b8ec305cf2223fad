// The upgrade link: a UDP link that needs no login, over which the firmware is upgraded and backups
// are managed. Its bodies are raw little-endian records, not messages.
#pragma once

#include "framework/base/singleton.h"
#include "framework/module/base_module.h"

namespace pellix {

class CSdkUpgradeModule final : public CBaseModule, public ISingleton<CSdkUpgradeModule> {
 public:
  CSdkUpgradeModule() : CBaseModule("CSdkUpgradeModule") {}

  int Init() override;
  void UnInit() override;

 private:
  static int OnAckResult(IConnection& connection, const CMsgPackage& package);
  static int OnAckUpgradeProcess(IConnection& connection, const CMsgPackage& package);
  static int OnAckBackupList(IConnection& connection, const CMsgPackage& package);
};

}  // namespace pellix
