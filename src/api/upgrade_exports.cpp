/*
 * Exports for upgrading a recorder and for managing its backups. The upgrade calls work on an
 * upgrade link: Pellix_UpgradeStart gets one from a login and returns its id, which the status and
 * stop calls then take. The backup calls get theirs from an address through OnUpgradeLink and need
 * no login id. Reading the information of a local upgrade file needs neither a link nor the
 * runtime.
 */
#include <string>
#include <vector>

#include "api/export_call.h"
#include "api/local_files.h"
#include "framework/base/file_log.h"
#include "pellix/upgrade.h"
#include "sdk/runtime/sdk_cpp.h"

using namespace NvrMsg;
using namespace pellix;

namespace {

// The link stays open until the next one to the same address replaces it.
int OnUpgradeLink(const char* name, const char* address, bool other_arguments_valid,
                  FunctionRef<int(int upgrade_id)> work) {
  return RunExport(name, address && other_arguments_valid, [&] {
    int id = 0;
    // A failure is returned as it is, and `work` never sees an id that was not filled in.
    if (const int result = CSdkCpp::GetUpgradeLink(address, &id)) return result;
    return work(id);
  });
}

}  // namespace

int PELLIX_CALL Pellix_GetUpgradeFileInfo(const char* path, char* out, unsigned* ioLen) {
  const char* const name = __func__;
  return RunWithoutRuntime(name, path && ioLen, [&] {
    std::string text;
    if (const int error = ReadUpgradeFileJsonInfo(path, &text)) {
      // The detailed error goes only to the log; the caller gets the same code for every failure
      // to read the file.
      LOG_AS(name, kLogError, " error:ReadUpgradeFileJsonInfo failed ret: %d %s", error, path);
      return ERR_UPGRADE_FILE_INFO_FAILED;
    }
    return CopyOut(text, out, ioLen);
  });
}

int PELLIX_CALL Pellix_UploadUpgradeFile(int loginID, const char* path, int* transferID) {
  return RunExport(__func__, loginID != 0 && path && transferID, [&] {
    ReqFileUploadStart request;
    // The request always uses this fixed name, whatever the local file is called; the caller's
    // path goes in sender_file_name.
    request.set_file_name("upgrade.bin");
    request.set_sender_file_name(path);
    request.set_dir_type(0);
    return CSdkCpp::SdkUploadStart(loginID, request, transferID);
  });
}

int PELLIX_CALL Pellix_UpgradeStart(int loginID, int* upgradeID) {
  return RunExport(__func__, loginID != 0 && upgradeID, [&] {
    // Kept in a local until both steps have succeeded, so a failed start leaves the caller's
    // *upgradeID untouched.
    int id = 0;
    if (const int result = CSdkCpp::GetUpgradeLink(loginID, &id)) return result;
    if (const int result = CSdkCpp::UpgradeStart(id)) return result;
    *upgradeID = id;
    return 0;
  });
}

int PELLIX_CALL Pellix_GetUpgradeStatus(int upgradeID, int* status, int* progress) {
  return RunExport(__func__, upgradeID != 0 && status && progress,
                   [&] { return CSdkCpp::GetUpgradeStatus(upgradeID, status, progress); });
}

int PELLIX_CALL Pellix_UpgradeStop(int upgradeID) {
  return RunExport(__func__, upgradeID != 0, [&] { return CSdkCpp::UpgradeStop(upgradeID); });
}

int PELLIX_CALL Pellix_GetNvrBackupList(const char* address, char* out, unsigned* ioLen) {
  // ioLen is passed as a condition: the pointer converts to bool, so null means an invalid
  // argument. The same is done with `name` below.
  return OnUpgradeLink(__func__, address, ioLen, [&](int id) {
    std::vector<std::string> names;
    if (const int result = CSdkCpp::GetNvrBackupList(id, &names)) return result;
    NvrBackupVersionList list;
    for (const std::string& name : names) list.add_version_list(name);
    return CopyJsonOut(&list, out, ioLen);
  });
}

int PELLIX_CALL Pellix_RecoverNvrBackup(const char* address, const char* name) {
  return OnUpgradeLink(__func__, address, name,
                       [&](int id) { return CSdkCpp::RecoverNvrBackup(id, name); });
}

int PELLIX_CALL Pellix_DeleteNvrBackup(const char* address, const char* name) {
  return OnUpgradeLink(__func__, address, name,
                       [&](int id) { return CSdkCpp::DeleteNvrBackup(id, name); });
}
