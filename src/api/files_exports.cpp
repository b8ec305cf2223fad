#include <cstdint>
#include <exception>
#include <string>

#include "api/export_forms.h"
#include "pellix/files.h"
#include "sdk/runtime/sdk_cpp.h"

using namespace NvrMsg;
using namespace pellix;

namespace {

constexpr uint32_t kWholeConfigTimeOuts = 2;

bool HasEverySection(const NvrConfigList& list) {
  return list.has_nvr_common_param() && list.has_alarm_param() &&
         list.has_exception_detect_param() && list.has_kzm_ipc_param() &&
         list.has_ipc_server_uri_param() && list.has_maintain_param() && list.has_network_param() &&
         list.has_ptz_cruise_param() && list.has_record_schedule_param() &&
         list.has_storage_param() && list.has_user_config() &&
         list.has_video_channel_detect_config();
}

int ImportConfig(int login_id, const char* json) {
  NvrConfigList list;
  if (!json2pb(list, json, Bytes::kBase64)) return ERR_JSON_CONVERT;
  if (!HasEverySection(list)) return ERR_PARAM_ERROR;
  // Applications know only this one code for a failed import.
  const int result = CSdkCpp::SdkImportConfig(login_id, list, TimeOuts(kWholeConfigTimeOuts));
  return result == 0 ? 0 : ERR_JSON_CONVERT;
}

int GetSection(const char* name, int login_id, MessageId id, char* out, unsigned* io_len,
               FunctionRef<const Message*(const NvrConfigList&)> section) {
  return RunExport(name, out && io_len, [&] {
    NvrConfigList list;
    if (const int result = CSdkCpp::SdkExportConfig(login_id, id, &list, g_nReqTimeOut)) {
      return result;
    }
    return CopyJsonOut(section(list), out, io_len);
  });
}

int FetchSmallFile(int login_id, MessageId id, const Message& request, void** data, int* size) {
  SmallFile file;
  if (const int result = CSdkCpp::SdkDownloadSmallFile(login_id, id, request, &file)) return result;
  *size = static_cast<int>(file.size);
  *data = file.data.release();
  return 0;
}

template <class Type>
int StartDownload(const char* name, int transfer_id, MessageId id, const char* json,
                  PellixDataCallback callback, void* user) {
  return RunExport(name, transfer_id != 0 && json, [&] {
    Type request;
    if (!json2pb(request, json, Bytes::kRaw)) return ERR_JSON_CONVERT;
    return CSdkCpp::SdkCommonFileDownload(transfer_id, id, request, callback, user);
  });
}

}  // namespace

int PELLIX_CALL Pellix_ConfigExport(int loginID, char* out, unsigned len, unsigned* outSize) {
  const bool arguments_valid = loginID != 0 && outSize;
  if (arguments_valid) *outSize = 0;
  return RunExport(__func__, arguments_valid, [&] {
    NvrConfigList list;
    if (const int result = CSdkCpp::SdkExportConfig(loginID, REQ_EXPORT_NVR_CONFIG, &list,
                                                    TimeOuts(kWholeConfigTimeOuts))) {
      return result;
    }
    const std::string text = pb2json(list, Bytes::kBase64);
    if (text.empty()) return ERR_EXPORT_CONVERT;
    *outSize = len;
    return CopyOut(text, out, outSize);
  });
}

int PELLIX_CALL Pellix_ConfigImport(int loginID, const char* json) {
  const char* const name = __func__;
  return RunExport(name, loginID != 0 && json, [&] {
    try {
      return ImportConfig(loginID, json);
    } catch (const std::exception&) {
      LOG_TO(kGeneralLogModule, name, kLogError, " error:import config json2pb failed");
      return ERR_JSON_CONVERT;
    }
  });
}

int PELLIX_CALL Pellix_GetNvrAlarmConfig(int loginID, char* out, unsigned* ioLen) {
  return GetSection(__func__, loginID, REQ_EXPORT_ALARM_CONFIG, out, ioLen,
                    [](const NvrConfigList& list) {
                      return list.has_alarm_param() ? &list.alarm_param() : nullptr;
                    });
}

int PELLIX_CALL Pellix_GetVideoChannelDetectConfig(int loginID, char* out, unsigned* ioLen) {
  return GetSection(
      __func__, loginID, REQ_EXPORT_VIDEO_DETECT_CONFIG, out, ioLen, [](const NvrConfigList& list) {
        return list.has_video_channel_detect_config() ? &list.video_channel_detect_config()
                                                      : nullptr;
      });
}

int PELLIX_CALL Pellix_ChannelConfigExport(int, int, int, int) { return 0; }

int PELLIX_CALL Pellix_ChannelConfigImport(int, int, int) { return 0; }

int PELLIX_CALL Pellix_GetNVRConfig(int, int, int, int, int, int) { return 0; }

int PELLIX_CALL Pellix_SetNVRConfig(int, int, int, int, int) { return 0; }

int PELLIX_CALL Pellix_DownloadSmallFile(int loginID, const char* path, void** data, int* size) {
  return RunExport(__func__, loginID != 0 && path && data && size, [&] {
    NvrFilePathName request;
    request.set_file_path_name(path);
    return FetchSmallFile(loginID, REQ_DOWNLOAD_SMALL_FILE, request, data, size);
  });
}

int PELLIX_CALL Pellix_CommonSmallFileDownload(int loginID, int dirType, const char* fileName,
                                               void** data, int* size) {
  return RunExport(__func__, loginID != 0 && fileName && data && size, [&] {
    ReqCommonFileDownloadStart request;
    request.set_dir_type(dirType);
    request.set_file_name(fileName);
    return FetchSmallFile(loginID, REQ_COMMON_SMALL_FILE_DOWNLOAD, request, data, size);
  });
}

int PELLIX_CALL Pellix_GetDirCommonFileList(int loginID, const char* json, char* out,
                                            unsigned* ioLen) {
  return JsonGet<ReqCommonDevFileInfoList>(__func__, loginID, REQ_GET_DIR_COMMON_FILE_LIST, json,
                                           ACK_FIELD(ack_dir_file_list), out, ioLen, Bytes::kRaw);
}

int PELLIX_CALL Pellix_DeleteCommonFile(int loginID, const char* json) {
  return Set<ReqDeleteCommonDevFile>(__func__, loginID, REQ_DELETE_COMMON_FILE, json, Bytes::kRaw);
}

int PELLIX_CALL Pellix_CommonFileDownload(int transferID, const char* json,
                                          PellixDataCallback callback, void* user) {
  return StartDownload<ReqCommonFileDownloadStart>(
      __func__, transferID, REQ_COMMON_FILE_DOWNLOAD_START, json, callback, user);
}

int PELLIX_CALL Pellix_DownloadCompressCommonFileList(int transferID, const char* json,
                                                      PellixDataCallback callback, void* user) {
  return StartDownload<ReqCompressCommonFile>(
      __func__, transferID, REQ_DOWNLOAD_COMPRESS_COMMON_FILE, json, callback, user);
}

int PELLIX_CALL Pellix_CommonFileUpload(int loginID, const char* json) {
  const char* const name = __func__;
  return RunExport(name, loginID != 0 && json, [&]() -> Outcome {
    ReqCommonFileDownloadStart file;
    if (!json2pb(file, json, Bytes::kRaw)) return ERR_JSON_CONVERT;
    int error = 0;
    const int64_t size = GetLocalFileSize(file.file_name(), &error);
    if (size < 1 || error != 0) {
      LOG_AS(name, kLogInfo, ":GetLocalFileSize failed %d, ret=%d", static_cast<int>(size), error);
      return Outcome::Unlogged(ERR_LOCAL_FILE_FAILED);
    }

    ReqFileUploadStart request;
    request.set_file_name(GetFileNameFromPath(file.file_name()));
    request.set_sender_file_name(file.file_name());
    request.set_file_size(size);
    request.set_dir_type(file.dir_type());
    AckMsg ack;
    return Request(REQ_FILE_UPLOAD_START).Send(name, loginID, &request, &ack);
  });
}

int PELLIX_CALL Pellix_GetUploadFileStatus(int transferID, int* status, int* progress) {
  return RunExport(__func__, transferID != 0 && status && progress,
                   [&] { return CSdkCpp::SdkUploadStatus(transferID, status, progress); });
}

int PELLIX_CALL Pellix_SetUploadFildSpeed(int transferID, int speed) {
  return RunExport(__func__, true, [&] {
    ReqFileTransferControl control;
    control.set_ctl_code(TransCtlCodeSpeed);
    control.set_ctl_data(static_cast<uint32_t>(speed));
    return CSdkCpp::SdkUploadControl(transferID, control);
  });
}

int PELLIX_CALL Pellix_StopUploadFile(int transferID) {
  return RunExport(__func__, true, [&] {
    ReqFileTransferControl control;
    control.set_ctl_code(TransCtlCodeStop);
    return CSdkCpp::SdkUploadControl(transferID, control);
  });
}
