// The answers to login and logout, and the report of a lost login.
#pragma once

#include "framework/base/singleton.h"
#include "framework/module/base_module.h"

namespace pellix {

class CSdkConnectNvrModule final : public CBaseModule, public ISingleton<CSdkConnectNvrModule> {
 public:
  CSdkConnectNvrModule() : CBaseModule("CSdkConnectNvrModule") {}

  int Init() override;
  void UnInit() override;

 private:
  static int OnAckMsgResult(IConnection& connection, const CMsgPackage& package);
  static int OnAckClientLogin(IConnection& connection, const CMsgPackage& package);
  static int OnAckClientLogout(IConnection& connection, const CMsgPackage& package);
  static int OnConnectionClose(const Event& event);
};

}  // namespace pellix
