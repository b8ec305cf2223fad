// The sending side of a file transfer. All of it runs on the link's worker.
#pragma once

#include <cstdint>

#include "framework/base/singleton.h"
#include "framework/module/base_module.h"

namespace NvrMsg {
class ReqFileTransferControl;
}

namespace pellix {

class CFileTransferSenderData;

// A transfer starts when the peer accepts the application's upload, or asks for a download.
class CFileTransferSenderModule final : public CBaseModule,
                                        public ISingleton<CFileTransferSenderModule> {
 public:
  CFileTransferSenderModule() : CBaseModule("CFileTransferSenderModule") {}

  int Init() override;
  // Runs the timers of both sides: they keep their records under one kind.
  int Execute(IDataManager& worker, int64_t now) override;

  // One tick of a transfer. A failure deletes the record.
  static void ProcessFileSend(IDataManager& worker, CFileTransferSenderData& record);
  // ERR_NO_TRANSFER_DATA when the connection is not sending a file.
  static int DoFileSendControl(IConnection& connection,
                               const NvrMsg::ReqFileTransferControl& control);

 private:
  static int OnAckFileUploadStart(IConnection& connection, const CMsgPackage& package);
  static int OnReqFileDownloadStart(IConnection& connection, const CMsgPackage& package);
  static int OnAckFileTransferData(IConnection& connection, const CMsgPackage& package);
  static int OnAckFileTransferSenderControl(IConnection& connection, const CMsgPackage& package);
  static int OnReqFileTransferReceiverControl(IConnection& connection, const CMsgPackage& package);
  static int OnFileTransferTask(const Event& event);
  static int OnSendSenderControl(const Event& event);

  static int DoSendFile(CFileTransferSenderData& record, IConnection& connection);
};

}  // namespace pellix
