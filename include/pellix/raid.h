/* RAID cards, their disks and their background activities, such as a rebuild or a consistency
 * check. A ReqRaidParam always has controller_index, and of its other fields those that the
 * operation needs. */
#ifndef PELLIX_RAID_H
#define PELLIX_RAID_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lists the RAID cards. Out: RaidCardList. */
PELLIX_API int PELLIX_CALL Pellix_GetRaidCardList(int loginID, char* out, unsigned* ioLen);

/* Switches a card's cache on or off. In: ReqRaidParam. */
PELLIX_API int PELLIX_CALL Pellix_SetRaidCardCache(int loginID, const char* json);

/* Silences a card's alarm. In: ReqRaidParam. */
PELLIX_API int PELLIX_CALL Pellix_SilenceRaidAlarm(int loginID, const char* json);

/* Lists a card's physical disks. In: ReqRaidParam. Out: RaidPhysicalDiskList. */
PELLIX_API int PELLIX_CALL Pellix_GetRaidPhysicalDiskList(int loginID, const char* json, char* out,
                                                          unsigned* ioLen);

/* Has a physical disk show where it is. In: ReqRaidParam. */
PELLIX_API int PELLIX_CALL Pellix_RaidLocateDisk(int loginID, const char* json);

/* Makes a physical disk a hot spare. In: ReqRaidParam. */
PELLIX_API int PELLIX_CALL Pellix_ConvertToHotDisk(int loginID, const char* json);

/* Removes a hot spare. In: ReqRaidParam. */
PELLIX_API int PELLIX_CALL Pellix_DeleteHotDisk(int loginID, const char* json);

/* Reads the state of a logical disk. In: ReqRaidParam. Out: LogicalDiskStateInfo. */
PELLIX_API int PELLIX_CALL Pellix_GetRaidLogicalDiskInfo(int loginID, const char* json, char* out,
                                                         unsigned* ioLen);

/* Creates a logical disk. In: ReqCreateRaidLogicalDisk. */
PELLIX_API int PELLIX_CALL Pellix_CreateRaidLogicalDisk(int loginID, const char* json);

/* Deletes a logical disk. In: ReqRaidParam. */
PELLIX_API int PELLIX_CALL Pellix_DeleteRaidLogicalDisk(int loginID, const char* json);

/* Reads whether an activity is enabled. In: ReqRaidParam. Out: RaidActivityVaule. */
PELLIX_API int PELLIX_CALL Pellix_GetRaidActivityEnabled(int loginID, const char* json, char* out,
                                                         unsigned* ioLen);

/* Enables or disables an activity. In: ReqRaidParam. */
PELLIX_API int PELLIX_CALL Pellix_SetRaidActivityEnabled(int loginID, const char* json);

/* Reads the rate of an activity. In: ReqRaidParam. Out: RaidActivityVaule. */
PELLIX_API int PELLIX_CALL Pellix_GetRaidActivityRate(int loginID, const char* json, char* out,
                                                      unsigned* ioLen);

/* Changes the rate of an activity. In: ReqRaidParam. */
PELLIX_API int PELLIX_CALL Pellix_SetRaidActivityRate(int loginID, const char* json);

/* Starts an activity. In: ReqRaidParam. */
PELLIX_API int PELLIX_CALL Pellix_StartRaidActivity(int loginID, const char* json);

/* Reads the progress of an activity. In: ReqRaidParam. Out: RaidArrayProgress. */
PELLIX_API int PELLIX_CALL Pellix_GetRaidActivityProgress(int loginID, const char* json, char* out,
                                                          unsigned* ioLen);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_RAID_H */
