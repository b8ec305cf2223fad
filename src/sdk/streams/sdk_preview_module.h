// Live video, with or without the media frame header, and the answers to PTZ requests.
#pragma once

#include "framework/base/singleton.h"
#include "sdk/streams/stream_module.h"

namespace pellix {

// Answers are handled from the connection alone, so those handlers are static. Video needs the
// object, whose base class orders the packets.
class CSdkPreviewModule final : public StreamModule, public ISingleton<CSdkPreviewModule> {
 public:
  CSdkPreviewModule();

  int Init() override;

 private:
  static int OnAckStartPreview(IConnection& connection, const CMsgPackage& package);
  static int OnAckStartPreviewNoQorxHead(IConnection& connection, const CMsgPackage& package);
  static int OnAckStopPreview(IConnection& connection, const CMsgPackage& package);
  static int OnAckPtzControl(IConnection& connection, const CMsgPackage& package);
  int OnDataPreviewStream(IConnection& connection, const CMsgPackage& package);
  int OnDataPreviewStreamNoQorxHead(IConnection& connection, const CMsgPackage& package);

  // The common path of both data handlers. `without_link_data` is the close reason for a
  // connection that has no link data, and `after_end` the result for packets that still arrive
  // once the link has ended.
  int OnData(IConnection& connection, const CMsgPackage& package, CloseReason without_link_data,
             HandlerResult after_end);
  void Deliver(CDataLinkData& link, const CMsgPackage& package) override;
};

}  // namespace pellix
