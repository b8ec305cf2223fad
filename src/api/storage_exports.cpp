#include <cstdint>

#include "api/export_forms.h"
#include "pellix/storage.h"

using namespace NvrMsg;
using namespace pellix;

namespace {

constexpr uint32_t kFormatTimeOuts = 32;

}  // namespace

int PELLIX_CALL Pellix_GetDiskInfo(int loginID, char* out, unsigned* ioLen) {
  return Get(
      __func__, loginID,
      Request(REQ_GET_DISK_INFO)
          .Reporting(REPORT(kLogInfo, ":REQ_GET_DISK_INFO ret: %d, userID:%d", result, loginID)),
      ACK_FIELD(disk_list), out, ioLen);
}

int PELLIX_CALL Pellix_LockDisk(int loginID, int diskNo) {
  return Command(__func__, loginID, REQ_LOCK_DISK, CommonParam(diskNo));
}

int PELLIX_CALL Pellix_UnlockDisk(int loginID, int diskNo) {
  return Command(__func__, loginID, REQ_UNLOCK_DISK, CommonParam(diskNo));
}

int PELLIX_CALL Pellix_FormatDiskByDiskNo(int loginID, int diskNo) {
  return Command(
      __func__, loginID,
      Request(REQ_FORMAT_DISK)
          .Waiting(kFormatTimeOuts)
          .Reporting(REPORT(kLogError, " error:REQ_FORMAT_DISK %d ret: %d", diskNo, result)),
      CommonParam(diskNo));
}

int PELLIX_CALL Pellix_GetFormatDiskPrecentByDiskNo(int loginID, int diskNo, int* percent) {
  if (loginID != 0 && percent) *percent = 0;
  return GetValue(__func__, loginID, REQ_GET_FORMAT_DISK_PERCENT, CommonParam(diskNo), percent);
}

int PELLIX_CALL Pellix_GetDiskRuntimeInfo(int loginID, const char* json, char* out,
                                          unsigned* ioLen) {
  return JsonGet<ReqDiskRuntimeInfo>(__func__, loginID, REQ_GET_DISK_RUNTIME_INFO, json,
                                     ACK_FIELD(disk_runtime_info), out, ioLen, Bytes::kRaw);
}

int PELLIX_CALL Pellix_ExportDiskRuntimeUsageBitmap(int loginID, const char* json) {
  return Set<ReqDiskRuntimeInfo>(__func__, loginID, REQ_EXPORT_DISK_RUNTIME_USAGE_BITMAP, json,
                                 Bytes::kRaw);
}

int PELLIX_CALL Pellix_GetDiskGroupParam(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_DISK_GROUP, REQ_GET_DISK_GROUP_ALT),
             ACK_FIELD(disk_group_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetDiskGroupDiskParam(int loginID, const char* json) {
  return Set<ReqSetDiskGroupDisk>(__func__, loginID, REQ_SET_DISK_GROUP_DISK, json);
}

int PELLIX_CALL Pellix_RestoreDiskGroupParam(int loginID) {
  return Restore(__func__, loginID, REQ_RESTORE_DISK_GROUP);
}

int PELLIX_CALL Pellix_GetDiskGroupChannelParam(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID,
             Select(flag, REQ_GET_DISK_GROUP_CHANNEL, REQ_GET_DISK_GROUP_CHANNEL_ALT),
             ACK_FIELD(record_disk_group_config), out, ioLen);
}

int PELLIX_CALL Pellix_SetDiskGroupChannelParam(int loginID, const char* json) {
  return Set<RecordChannelDiskGroupConfig>(__func__, loginID, REQ_SET_DISK_GROUP_CHANNEL, json);
}

int PELLIX_CALL Pellix_RecordStart(int loginID, int value, int value2) {
  return Command(__func__, loginID, REQ_START_RECORD, CommonParam(value, value2));
}

int PELLIX_CALL Pellix_RecordStop(int loginID, int value) {
  return Command(__func__, loginID, REQ_STOP_RECORD, CommonParam(value));
}

int PELLIX_CALL Pellix_GetAllRecordState(int loginID, char* out, unsigned* ioLen) {
  return Ask(__func__, loginID, Request(REQ_GET_ALL_RECORD_STATE).Requiring(ioLen), {},
             [&](const AckMsg& ack) {
               JsonObjectWriter state;
               state.Add("record_status_list", ack.result_str().c_str());
               return CopyOut(state.Finish(), out, ioLen);
             });
}

int PELLIX_CALL Pellix_FileLock(int loginID, const char* json) {
  return Set<FileInfo>(__func__, loginID, REQ_LOCK_RECORD_FILE, json);
}

int PELLIX_CALL Pellix_FileUnlock(int loginID, const char* json) {
  return Set<FileInfo>(__func__, loginID, REQ_UNLOCK_RECORD_FILE, json);
}

int PELLIX_CALL Pellix_GetNvrVideoScheduleConfig(int loginID, int channel, char* out,
                                                 unsigned* ioLen, int flag) {
  return GetWith(__func__, loginID,
                 Select(flag, REQ_GET_RECORD_SCHEDULE, REQ_GET_RECORD_SCHEDULE_ALT),
                 ChannelParam(channel), ACK_FIELD(record_schedule_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrVideoScheduleConfig(int loginID, const char* json) {
  return Set<ReqSetRecordScheduleInfo>(__func__, loginID, REQ_SET_RECORD_SCHEDULE, json);
}

int PELLIX_CALL Pellix_RestoreVideoScheduleConfig(int loginID) {
  return Restore(__func__, loginID, REQ_RESTORE_RECORD_SCHEDULE);
}

int PELLIX_CALL Pellix_GetNvrRecordStrategyConfig(int loginID, char* out, unsigned* ioLen,
                                                  int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_RECORD_STRATEGY, REQ_GET_RECORD_STRATEGY_ALT),
             ACK_FIELD(record_strategy_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrRecordStrategyConfig(int loginID, const char* json) {
  return Set<ReqSetRecordStrategyInfo>(__func__, loginID, REQ_SET_RECORD_STRATEGY, json);
}

int PELLIX_CALL Pellix_GetNvrHotBackupConfig(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_HOT_BACKUP, REQ_GET_HOT_BACKUP_ALT),
             ACK_FIELD(hot_backup), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrHotBackupConfig(int loginID, const char* json) {
  return Set<ReqSetHotBackupInfo>(__func__, loginID, REQ_SET_HOT_BACKUP, json);
}
