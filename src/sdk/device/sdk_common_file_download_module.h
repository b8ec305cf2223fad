// Downloads of the recorder's common files, and its reports of database exports and imports.
#pragma once

#include "framework/base/singleton.h"
#include "framework/module/base_module.h"

namespace pellix {

class CSdkCommonFileDownloadModule final : public CBaseModule,
                                           public ISingleton<CSdkCommonFileDownloadModule> {
 public:
  CSdkCommonFileDownloadModule() : CBaseModule("CSdkCommonFileDownloadModule") {}

  int Init() override;

 private:
  static int OnAckCommonFileDownloadStart(IConnection& connection, const CMsgPackage& package);
  static int OnCommonFileDownloadData(IConnection& connection, const CMsgPackage& package);
  static int OnAckCommonFileDownloadEnd(IConnection& connection, const CMsgPackage& package);
  static int OnAckSmallCommonFileDownloadStart(IConnection& connection, const CMsgPackage& package);
  static int OnNotifyExportDatabase(IConnection& connection, const CMsgPackage& package);
  static int OnNotifyImportDatabase(IConnection& connection, const CMsgPackage& package);
};

}  // namespace pellix
