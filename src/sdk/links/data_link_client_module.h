// Opens links: asks for a data link on the command link, connects where the answer points, and
// sends the link's stored request as soon as it can go.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/base/singleton.h"
#include "framework/module/base_module.h"
#include "framework/module/thread_mod_data.h"
#include "sdk/session/data_link_data.h"

namespace pellix {

// The caller of a Req operation has begun a request in the link's slot, and hears there how it
// went.
class CDataLinkClientModule final : public CBaseModule, public ISingleton<CDataLinkClientModule> {
 public:
  static constexpr int64_t kSweepPeriodMs = 1000;

  CDataLinkClientModule() : CBaseModule("CDataLinkClientModule") {}

  int Init() override;
  void UnInit() override;
  int Execute(IDataManager& worker, int64_t now) override;

  // Any thread. Null when the connect fails at once.
  static ConnectionRef ReqTcpCmdLink(CDataLinkData& link, const std::string& ip, uint16_t port);
  // Any thread. 0 or ERR_SEND_FAILED.
  int ReqTcpDataLink(IConnection& command, CDataLinkData& link);
  // Any thread. The link waits for an answer on the socket `fd`, or for a connection to it.
  void AddDataLinkData(int fd, CDataLinkData& link);

 private:
  // Takes the link that `package` answers, or without one the oldest.
  LinkRef GetDataLinkData(int fd, const CMsgPackage* package);

  int OnAckTcpDataLink(IConnection& command, const CMsgPackage& package);
  int OnAckUdpDataLink(IConnection& command, const CMsgPackage& package);
  static int OnNotifyDataReverseLinkOK(IConnection& connection, const CMsgPackage& package);
  static int OnAckStopDataLink(IConnection& connection, const CMsgPackage& package);
  static int OnAckUdpCmdLink(IConnection& connection, const CMsgPackage& package);
  int OnConnectionClose(const Event& event);
  int OnConnectionAttached(const Event& event);
  static int OnDataLinkConnected(const Event& event);
  int OnDataLinkAccepted(const Event& event);

  // Arms and registers a new outbound connection, and only then hands it to a worker, which may
  // finish the connect and send at once.
  static void Launch(IConnection& connection, CDataLinkData& link);

  CCritSec lock_;
  CThreadModDataMgr pending_;  // A CDataLinkDataMgr for each socket that has asked for links.
  std::atomic<int64_t> next_sweep_{0};
};

}  // namespace pellix
