/* Queries for record files and log entries.
 *
 * A login has three result sets: record files, system log and alarm log. A search empties its set,
 * also when it then fails, fills it from the reply and gives the number of entries; a reply without
 * a list counts as an empty one. A Next function hands out the first entry and removes it. When the
 * buffer is too small it gives 16 and keeps the entry; an entry that has no JSON form gives 2 and
 * is removed. The Next and Close functions send nothing, and take an unknown id for an empty set.
 */
#ifndef PELLIX_QUERIES_H
#define PELLIX_QUERIES_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Counts the record files that match. In: FileSearchCondtion. Waits 6 time-outs. */
PELLIX_API int PELLIX_CALL Pellix_QueryFileCount(int loginID, const char* json, int* count);

/* Gives the recorder's word on whether a record file matches. In: FileSearchCondtion. Waits 2
 * time-outs. */
PELLIX_API int PELLIX_CALL Pellix_SearchFileExisted(int loginID, const char* json, int* result);

/* Searches for record files. In: FileSearchCondtion. Waits 6 time-outs. */
PELLIX_API int PELLIX_CALL Pellix_SearchFile(int loginID, const char* json, int* count);

/* Takes the next record file, by ascending start_time and then in the recorder's order. Out:
 * FileInfo. It has codes of its own: 3 when the set is empty, and 4 in place of 3002. */
PELLIX_API int PELLIX_CALL Pellix_SearchNextFile(int loginID, char* out, unsigned* ioLen);

/* Empties the set of record files. `loginID` is not checked. */
PELLIX_API int PELLIX_CALL Pellix_SearchFileClose(int loginID);

/* Searches the system log. In: ReqGetNvrSyslogList. */
PELLIX_API int PELLIX_CALL Pellix_QueryNVRLog(int loginID, const char* json, int* count);

/* Takes the next system-log entry. Out: NvrSysLog. Gives 3004 when the set is empty. */
PELLIX_API int PELLIX_CALL Pellix_QueryNextLog(int loginID, char* out, unsigned* ioLen);

/* Empties the set of system-log entries. `loginID` is not checked. */
PELLIX_API int PELLIX_CALL Pellix_QueryLogClose(int loginID);

/* Searches the alarm log. In: AlarmLogSearchCondtion. */
PELLIX_API int PELLIX_CALL Pellix_QueryAlarmLog(int loginID, const char* json, int* count);

/* Takes the next alarm-log entry. Out: NvrAlarmLog. Gives 3004 when the set is empty. A NULL `out`
 * gives 3002. */
PELLIX_API int PELLIX_CALL Pellix_QueryNextAlarmLog(int loginID, char* out, unsigned* ioLen);

/* Empties the set of alarm-log entries. `loginID` is not checked. */
PELLIX_API int PELLIX_CALL Pellix_QueryAlarmLogClose(int loginID);

/* Searches the system log and hands out all entries at once, without touching the result set. In:
 * ReqGetNvrSyslogList. Out: NvrSysLogList. A NULL `out` gives 3002. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrSysloglist(int loginID, const char* json, char* out,
                                                   unsigned* ioLen);

/* Sends a system-log record to the recorder. In: ReqSetNvrSyslog. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrSyslogInfo(int loginID, const char* json);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_QUERIES_H */
