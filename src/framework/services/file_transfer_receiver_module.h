// The receiving side of a file transfer. All of it runs on the link's worker.
#pragma once

#include "framework/base/singleton.h"
#include "framework/module/base_module.h"

namespace pellix {

class CFileTransferReceiverData;

// A transfer starts when the peer offers an upload, or grants a download. CFileTransferSenderModule
// runs its timers.
class CFileTransferReceiverModule final : public CBaseModule,
                                          public ISingleton<CFileTransferReceiverModule> {
 public:
  // The transfer is given up at this many time-outs in a row.
  static constexpr int kMaxTimeOuts = 10;

  CFileTransferReceiverModule() : CBaseModule("CFileTransferReceiverModule") {}

  int Init() override;

  // Asks for a resend, or gives up and deletes the record.
  static void ProcessFileRecvTimeOut(IDataManager& worker, CFileTransferReceiverData& record);

 private:
  static int OnReqFileUploadStart(IConnection& connection, const CMsgPackage& package);
  static int OnReqFileUploadProcess(IConnection& connection, const CMsgPackage& package);
  static int OnReqFileTransferData(IConnection& connection, const CMsgPackage& package);
  static int OnReqFileTransferSenderControl(IConnection& connection, const CMsgPackage& package);
  static int OnAckFileTransferReceiverControl(IConnection& connection, const CMsgPackage& package);
  static int OnAckFileDownloadStart(IConnection& connection, const CMsgPackage& package);
};

}  // namespace pellix
