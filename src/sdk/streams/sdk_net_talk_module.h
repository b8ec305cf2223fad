// Two-way talk: the answers to its start and stop, and the audio that the recorder sends.
#pragma once

#include "framework/base/singleton.h"
#include "sdk/streams/stream_module.h"

namespace pellix {

class CSdkNetTalkModule final : public StreamModule, public ISingleton<CSdkNetTalkModule> {
 public:
  CSdkNetTalkModule();

  int Init() override;
  void UnInit() override;

 private:
  static int OnActStartNetTalk(IConnection& connection, const CMsgPackage& package);
  static int OnActStopNetTalk(IConnection& connection, const CMsgPackage& package);
  int OnNetTalkDataStream(IConnection& connection, const CMsgPackage& package);

  static int DoStartNetTalk(IConnection& connection, CDataLinkData& link, uint32_t seq);
  void Deliver(CDataLinkData& link, const CMsgPackage& package) override;
};

}  // namespace pellix
