#include "api/export_forms.h"
#include "pellix/raid.h"

using namespace NvrMsg;
using namespace pellix;

#define RAID_FIELD(field) \
  [](const AckMsg& ack) { return ack.raid_msg().has_##field() ? &ack.raid_msg().field() : nullptr; }

int PELLIX_CALL Pellix_GetRaidCardList(int loginID, char* out, unsigned* ioLen) {
  return Get(__func__, loginID, REQ_GET_RAID_CARD_LIST, RAID_FIELD(raid_card_list), out, ioLen,
             Bytes::kRaw);
}

int PELLIX_CALL Pellix_SetRaidCardCache(int loginID, const char* json) {
  return Set<ReqRaidParam>(__func__, loginID, REQ_SET_RAID_CARD_CACHE, json, Bytes::kRaw);
}

int PELLIX_CALL Pellix_SilenceRaidAlarm(int loginID, const char* json) {
  return Set<ReqRaidParam>(__func__, loginID, REQ_SILENCE_RAID_ALARM, json, Bytes::kRaw);
}

int PELLIX_CALL Pellix_GetRaidPhysicalDiskList(int loginID, const char* json, char* out,
                                               unsigned* ioLen) {
  return JsonGet<ReqRaidParam>(__func__, loginID, REQ_GET_RAID_PHYSICAL_DISK_LIST, json,
                               RAID_FIELD(pysical_disk_list), out, ioLen, Bytes::kRaw);
}

int PELLIX_CALL Pellix_RaidLocateDisk(int loginID, const char* json) {
  return Set<ReqRaidParam>(__func__, loginID, REQ_RAID_LOCATE_DISK, json, Bytes::kRaw);
}

int PELLIX_CALL Pellix_ConvertToHotDisk(int loginID, const char* json) {
  return Set<ReqRaidParam>(__func__, loginID, REQ_CONVERT_TO_HOT_DISK, json, Bytes::kRaw);
}

int PELLIX_CALL Pellix_DeleteHotDisk(int loginID, const char* json) {
  return Set<ReqRaidParam>(__func__, loginID, REQ_DELETE_HOT_DISK, json, Bytes::kRaw);
}

int PELLIX_CALL Pellix_GetRaidLogicalDiskInfo(int loginID, const char* json, char* out,
                                              unsigned* ioLen) {
  return JsonGet<ReqRaidParam>(__func__, loginID, REQ_GET_RAID_LOGICAL_DISK_INFO, json,
                               RAID_FIELD(logical_disk_state), out, ioLen, Bytes::kRaw);
}

int PELLIX_CALL Pellix_CreateRaidLogicalDisk(int loginID, const char* json) {
  return Set<ReqCreateRaidLogicalDisk>(__func__, loginID, REQ_CREATE_RAID_LOGICAL_DISK, json,
                                       Bytes::kRaw);
}

int PELLIX_CALL Pellix_DeleteRaidLogicalDisk(int loginID, const char* json) {
  return Set<ReqRaidParam>(__func__, loginID, REQ_DELETE_RAID_LOGICAL_DISK, json, Bytes::kRaw);
}

int PELLIX_CALL Pellix_GetRaidActivityEnabled(int loginID, const char* json, char* out,
                                              unsigned* ioLen) {
  return JsonGet<ReqRaidParam>(__func__, loginID, REQ_GET_RAID_ACTIVITY_ENABLED, json,
                               RAID_FIELD(activity_value), out, ioLen, Bytes::kRaw);
}

int PELLIX_CALL Pellix_SetRaidActivityEnabled(int loginID, const char* json) {
  return Set<ReqRaidParam>(__func__, loginID, REQ_SET_RAID_ACTIVITY_ENABLED, json, Bytes::kRaw);
}

int PELLIX_CALL Pellix_GetRaidActivityRate(int loginID, const char* json, char* out,
                                           unsigned* ioLen) {
  return JsonGet<ReqRaidParam>(__func__, loginID, REQ_GET_RAID_ACTIVITY_RATE, json,
                               RAID_FIELD(activity_value), out, ioLen, Bytes::kRaw);
}

int PELLIX_CALL Pellix_SetRaidActivityRate(int loginID, const char* json) {
  return Set<ReqRaidParam>(__func__, loginID, REQ_SET_RAID_ACTIVITY_RATE, json, Bytes::kRaw);
}

int PELLIX_CALL Pellix_StartRaidActivity(int loginID, const char* json) {
  return Set<ReqRaidParam>(__func__, loginID, REQ_START_RAID_ACTIVITY, json, Bytes::kRaw);
}

int PELLIX_CALL Pellix_GetRaidActivityProgress(int loginID, const char* json, char* out,
                                               unsigned* ioLen) {
  return JsonGet<ReqRaidParam>(__func__, loginID, REQ_GET_RAID_ACTIVITY_PROGRESS, json,
                               RAID_FIELD(raid_array_progress), out, ioLen, Bytes::kRaw);
}
