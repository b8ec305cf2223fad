// Completes ordinary requests: every answer without a module of its own comes here, and its seq
// alone says whose it is.
#pragma once

#include "framework/base/singleton.h"
#include "framework/module/base_module.h"

namespace pellix {

class CSdkConfigModule final : public CBaseModule, public ISingleton<CSdkConfigModule> {
 public:
  CSdkConfigModule() : CBaseModule("CSdkConfigModule") {}

  int Init() override;
  void UnInit() override;

 private:
  static int OnOperateConfig(IConnection& connection, const CMsgPackage& package);
  static int OnAckExportConfig(IConnection& connection, const CMsgPackage& package);
  static int OnAckImportConfig(IConnection& connection, const CMsgPackage& package);
  static int OnConnectionClose(const Event& event);
};

}  // namespace pellix
