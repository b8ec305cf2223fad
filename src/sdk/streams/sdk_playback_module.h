// Playback and download of recordings, and the report of every stream link that closes.
#pragma once

#include "framework/base/singleton.h"
#include "sdk/streams/stream_module.h"

namespace pellix {

class CSdkPlaybackModule final : public StreamModule, public ISingleton<CSdkPlaybackModule> {
 public:
  CSdkPlaybackModule();

  int Init() override;
  void UnInit() override;

 private:
  static int OnAckStartPlaybackStreamFile(IConnection& connection, const CMsgPackage& package);
  static int OnActStartPlaybackStreamTime(IConnection& connection, const CMsgPackage& package);
  static int OnAckStopPlaybackStream(IConnection& connection, const CMsgPackage& package);
  static int OnAckMsgResult(IConnection& connection, const CMsgPackage& package);
  int OnDataPlaybackStream(IConnection& connection, const CMsgPackage& package);
  int OnDataPlaybackEnd(IConnection& connection, const CMsgPackage& package);
  int OnConnectionClose(const Event& event);

  // Delivers what is still held, and then calls the end callback.
  void EndPlayback(IConnection& connection, CDataLinkData& link);
  void Deliver(CDataLinkData& link, const CMsgPackage& package) override;
  void ReportOutOfOrder(IConnection& connection, const CMsgPackage& package,
                        const CPacketReorderData& buffer, const OutOfOrder& outcome) override;
};

}  // namespace pellix
