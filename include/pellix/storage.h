/* Disks, disk groups and recording. */
#ifndef PELLIX_STORAGE_H
#define PELLIX_STORAGE_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lists the disks. Out: NvrDiskList. */
PELLIX_API int PELLIX_CALL Pellix_GetDiskInfo(int loginID, char* out, unsigned* ioLen);

/* Locks a disk. */
PELLIX_API int PELLIX_CALL Pellix_LockDisk(int loginID, int diskNo);

/* Unlocks a disk. */
PELLIX_API int PELLIX_CALL Pellix_UnlockDisk(int loginID, int diskNo);

/* Formats a disk. Waits 32 time-outs. */
PELLIX_API int PELLIX_CALL Pellix_FormatDiskByDiskNo(int loginID, int diskNo);

/* Reads how far the formatting of a disk has come. When the request fails `*percent` is 0. */
PELLIX_API int PELLIX_CALL Pellix_GetFormatDiskPrecentByDiskNo(int loginID, int diskNo,
                                                               int* percent);

/* Reads how a disk is being used. In: ReqDiskRuntimeInfo. Out: AckDiskRuntimeInfo. */
PELLIX_API int PELLIX_CALL Pellix_GetDiskRuntimeInfo(int loginID, const char* json, char* out,
                                                     unsigned* ioLen);

/* Has the recorder export a disk's usage bitmap; nothing is handed out. In: ReqDiskRuntimeInfo. */
PELLIX_API int PELLIX_CALL Pellix_ExportDiskRuntimeUsageBitmap(int loginID, const char* json);

/* Reads which disks form which group. Out: DiskGroupConfig. */
PELLIX_API int PELLIX_CALL Pellix_GetDiskGroupParam(int loginID, char* out, unsigned* ioLen,
                                                    int flag);

/* Changes which disks form a group. In: ReqSetDiskGroupDisk. */
PELLIX_API int PELLIX_CALL Pellix_SetDiskGroupDiskParam(int loginID, const char* json);

/* Restores the default disk groups. */
PELLIX_API int PELLIX_CALL Pellix_RestoreDiskGroupParam(int loginID);

/* Reads which channels record into which disk group. Out: RecordChannelDiskGroupConfig. */
PELLIX_API int PELLIX_CALL Pellix_GetDiskGroupChannelParam(int loginID, char* out, unsigned* ioLen,
                                                           int flag);

/* Changes which channels record into which disk group. In: RecordChannelDiskGroupConfig. */
PELLIX_API int PELLIX_CALL Pellix_SetDiskGroupChannelParam(int loginID, const char* json);

/* Starts recording. The recorder interprets the values, sent as `data` and `data2` of
 * ReqCommonParam. */
PELLIX_API int PELLIX_CALL Pellix_RecordStart(int loginID, int value, int value2);

/* Stops recording. The recorder interprets the value, sent as `data` of ReqCommonParam. */
PELLIX_API int PELLIX_CALL Pellix_RecordStop(int loginID, int value);

/* Reads the recording state of all channels. Out: {"record_status_list":"<the recorder's text>"}.
 */
PELLIX_API int PELLIX_CALL Pellix_GetAllRecordState(int loginID, char* out, unsigned* ioLen);

/* Locks a record file. In: FileInfo. */
PELLIX_API int PELLIX_CALL Pellix_FileLock(int loginID, const char* json);

/* Unlocks a record file. In: FileInfo. */
PELLIX_API int PELLIX_CALL Pellix_FileUnlock(int loginID, const char* json);

/* Reads a channel's recording schedule. Out: NvrRecordScheduleChannelParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrVideoScheduleConfig(int loginID, int channel, char* out,
                                                            unsigned* ioLen, int flag);

/* Changes a channel's recording schedule. In: ReqSetRecordScheduleInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrVideoScheduleConfig(int loginID, const char* json);

/* Restores the default recording schedules. */
PELLIX_API int PELLIX_CALL Pellix_RestoreVideoScheduleConfig(int loginID);

/* Reads the recording strategy. Out: NvrRecordStrategyParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrRecordStrategyConfig(int loginID, char* out,
                                                             unsigned* ioLen, int flag);

/* Changes the recording strategy. In: ReqSetRecordStrategyInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrRecordStrategyConfig(int loginID, const char* json);

/* Reads the hot-backup settings. Out: NvrHotBackupConfig. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrHotBackupConfig(int loginID, char* out, unsigned* ioLen,
                                                        int flag);

/* Changes the hot-backup settings. In: ReqSetHotBackupInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrHotBackupConfig(int loginID, const char* json);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_STORAGE_H */
