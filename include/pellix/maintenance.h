/* Maintenance, monitoring, counters and debugging. */
#ifndef PELLIX_MAINTENANCE_H
#define PELLIX_MAINTENANCE_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the maintenance settings. Out: NvrSysMaintainParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrSysMaintainParam(int loginID, char* out, unsigned* ioLen,
                                                         int flag);

/* Changes the maintenance settings. In: ReqSetNvrSysMaintainParam. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrSysMaintainParam(int loginID, const char* json);

/* Sends the request of Pellix_SetNvrSysMaintainParam WITHOUT A BODY; there is no request for
 * restoring these settings, and the effect is up to the recorder. */
PELLIX_API int PELLIX_CALL Pellix_RestoreNvrSysMaintainParam(int loginID);

/* Reads the monitoring settings. Out: MonitorParam. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrMonitorParam(int loginID, char* out, unsigned* ioLen,
                                                     int flag);

/* Changes the monitoring settings. In: ReqSetMonitorInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrMonitorParam(int loginID, const char* json);

/* Despite its name, sends the request that restores the EXCEPTION DETECTION, as
 * Pellix_RestoreExceptionDetectParam does. */
PELLIX_API int PELLIX_CALL Pellix_RestoreNvrMonitorParam(int loginID);

/* Changes only the checker record of the monitoring settings. In: MonitorChecker. */
PELLIX_API int PELLIX_CALL Pellix_SetMonitorChecker(int loginID, const char* json);

/* Changes only the maintenance record of the monitoring settings. In: MonitorMaintain. */
PELLIX_API int PELLIX_CALL Pellix_SetMonitorMaintain(int loginID, const char* json);

/* Changes only the repair record of the monitoring settings. In: MonitorRepair. */
PELLIX_API int PELLIX_CALL Pellix_SetMonitorRepair(int loginID, const char* json);

/* Reads the integer counters. Out: NvrIntCounter. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrIntCounterConfig(int loginID, char* out, unsigned* ioLen,
                                                         int flag);

/* Changes the integer counters. The recorder interprets the values, sent as `data` and `data2` of
 * ReqCommonParam. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrIntCounterConfig(int loginID, int value, int value2);

/* Reads one integer counter. A negative `index` gives 3002. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrIntCounterValue(int loginID, int index, int* value);

/* Reads the debug settings. Out: NvrSystemDebugInfo. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrSysDebugInfo(int loginID, char* out, unsigned* ioLen,
                                                     int flag);

/* Changes the debug settings. In: ReqSetNvrSysDebugInfo. */
PELLIX_API int PELLIX_CALL Pellix_SetNvrSysDebugInfo(int loginID, const char* json);

/* Runs a debug command. In: ReqDebugNvrCommandMsg. Out: the recorder's answer, which is plain text,
 * NOT JSON; the copy ends at its first NUL, while `*ioLen` counts all its bytes. When `out` is NULL
 * or there is no answer, the result is 0 and `*ioLen` is left alone. */
PELLIX_API int PELLIX_CALL Pellix_DebugNvrCommand(int loginID, const char* json, char* out,
                                                  unsigned* ioLen);

/* Has the recorder start sending its debug log, which the library does NOT pass on. The values are
 * only stored; a `value` of 0 gives 3002. */
PELLIX_API int PELLIX_CALL Pellix_StartSendDebugLog(int loginID, int value, int value2);

/* Has the recorder stop sending its debug log. */
PELLIX_API int PELLIX_CALL Pellix_StopSendDebugLog(int loginID);

/* Has the recorder's application exit, for tests. */
PELLIX_API int PELLIX_CALL Pellix_TestExitNvrapp(int loginID);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_MAINTENANCE_H */
