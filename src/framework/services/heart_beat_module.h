// Keeps long-lived connections alive, and closes those whose peer has gone silent.
#pragma once

#include <cstdint>

#include "framework/base/singleton.h"
#include "framework/module/base_module.h"

namespace pellix {

class CHeartBeatModule final : public CBaseModule, public ISingleton<CHeartBeatModule> {
 public:
  static constexpr int64_t kHeartBeatPeriodMs = 30000;
  static constexpr int64_t kScanPeriodMs = 10000;

  CHeartBeatModule() : CBaseModule("CHeartBeatModule") {}

  int Init() override;
  int Execute(IDataManager& worker, int64_t now) override;

  // On the connection's worker. Without `send` it only watches the peer.
  static void AddHeartBeatSocket(IConnection& connection, bool send);
  static void SendHeartBeat(IConnection& connection);

 private:
  static int OnReqHeartBeat(IConnection& connection, const CMsgPackage& package);
  static int OnAckHeartBeat(IConnection& connection, const CMsgPackage& package);
  static int OnHeartBeatTimeOut(const Event& event);
};

}  // namespace pellix
