/* Whole configurations, and files on the recorder.
 *
 * A `dir_type` is passed on for the recorder to interpret; it selects no folder on this machine. */
#ifndef PELLIX_FILES_H
#define PELLIX_FILES_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the whole configuration. Out: NvrConfigList. The buffer's size is passed by value;
 * `*outSize` receives the text's length, with 16 the size needed, and 0 on any other failure. Gives
 * 10 in place of 2. Waits 2 time-outs. */
PELLIX_API int PELLIX_CALL Pellix_ConfigExport(int loginID, char* out, unsigned len,
                                               unsigned* outSize);

/* Replaces the whole configuration. In: NvrConfigList, which gives 8 unless it has every section
 * other than cap_list, model_info, uri_list and nvr_version. EVERY failure of the request itself
 * gives 2: a refusal, a time-out and an unknown login alike. Waits 2 time-outs. */
PELLIX_API int PELLIX_CALL Pellix_ConfigImport(int loginID, const char* json);

/* Reads the alarm section of the configuration. Out: NvrAlarmParam. A NULL `out` gives 3002, a
 * `loginID` of 0 gives 3001. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrAlarmConfig(int loginID, char* out, unsigned* ioLen);

/* Reads the video-detection section of the configuration. Out: VideoChannelDetectConfig. A NULL
 * `out` gives 3002, a `loginID` of 0 gives 3001. */
PELLIX_API int PELLIX_CALL Pellix_GetVideoChannelDetectConfig(int loginID, char* out,
                                                              unsigned* ioLen);

/* Does NOTHING and returns 0. */
PELLIX_API int PELLIX_CALL Pellix_ChannelConfigExport(int unused1, int unused2, int unused3,
                                                      int unused4);

/* Does NOTHING and returns 0. */
PELLIX_API int PELLIX_CALL Pellix_ChannelConfigImport(int unused1, int unused2, int unused3);

/* Does NOTHING and returns 0. */
PELLIX_API int PELLIX_CALL Pellix_GetNVRConfig(int unused1, int unused2, int unused3, int unused4,
                                               int unused5, int unused6);

/* Does NOTHING and returns 0. */
PELLIX_API int PELLIX_CALL Pellix_SetNVRConfig(int unused1, int unused2, int unused3, int unused4,
                                               int unused5);

/* Fetches the file at `path` on the recorder into a buffer that the caller frees with
 * Pellix_FreeBuffer. A file that is empty or larger than 10 MiB gives 6002. */
PELLIX_API int PELLIX_CALL Pellix_DownloadSmallFile(int loginID, const char* path, void** data,
                                                    int* size);

/* As Pellix_DownloadSmallFile, for a common file. */
PELLIX_API int PELLIX_CALL Pellix_CommonSmallFileDownload(int loginID, int dirType,
                                                          const char* fileName, void** data,
                                                          int* size);

/* Lists a folder of common files. In: ReqCommonDevFileInfoList. Out: AckCommonDevFileInfoList. Raw
 * bytes. */
PELLIX_API int PELLIX_CALL Pellix_GetDirCommonFileList(int loginID, const char* json, char* out,
                                                       unsigned* ioLen);

/* Deletes a common file. In: ReqDeleteCommonDevFile. Raw bytes. */
PELLIX_API int PELLIX_CALL Pellix_DeleteCommonFile(int loginID, const char* json);

/* Starts downloading a common file over a link of Pellix_NewDataLink, which stays open afterwards.
 * In: ReqCommonFileDownloadStart. Raw bytes. The callback receives the size, the data and the end
 * (enum PellixDataFlag). */
PELLIX_API int PELLIX_CALL Pellix_CommonFileDownload(int transferID, const char* json,
                                                     PellixDataCallback callback, void* user);

/* As Pellix_CommonFileDownload, for several files that the recorder compresses into one. In:
 * ReqCompressCommonFile. Raw bytes. Nothing registers for the recorder's notices of a database
 * export or import; one that arrives closes its link. */
PELLIX_API int PELLIX_CALL Pellix_DownloadCompressCommonFileList(int transferID, const char* json,
                                                                 PellixDataCallback callback,
                                                                 void* user);

/* Starts uploading a common file over the login's own link, and returns once the recorder has
 * accepted. In: ReqCommonFileDownloadStart, whose file_name is the LOCAL path. Raw bytes. A file
 * that is missing or empty gives 6021. The login id serves as the transfer id of
 * Pellix_GetUploadFileStatus. */
PELLIX_API int PELLIX_CALL Pellix_CommonFileUpload(int loginID, const char* json);

/* Reports on an upload: `status` is 2 when it is complete and 3 when it has failed, and `progress`
 * runs from 0 to 10000. While the upload runs the recorder is asked, with a wait of 5 s. */
PELLIX_API int PELLIX_CALL Pellix_GetUploadFileStatus(int transferID, int* status, int* progress);

/* Sets the speed of a running upload; 10000 means 358400 bytes every 50 ms. A speed below 3
 * SUSPENDS the upload. A `transferID` of 0 gives 3001. */
PELLIX_API int PELLIX_CALL Pellix_SetUploadFildSpeed(int transferID, int speed);

/* Stops an upload and closes its link, whatever the result. It waits only 20 ms for the recorder's
 * answer, so 6002 is common. A `transferID` of 0 gives 3001. */
PELLIX_API int PELLIX_CALL Pellix_StopUploadFile(int transferID);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_FILES_H */
