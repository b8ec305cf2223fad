/* Firmware upgrade and configuration backups.
 *
 * To upgrade: Pellix_UploadUpgradeFile, Pellix_GetUploadFileStatus until the upload is complete,
 * Pellix_UpgradeStart, Pellix_GetUpgradeStatus until done, Pellix_UpgradeStop.
 *
 * Upgrade and backups use a UDP link to port 7010 of the recorder, which needs no login. There is
 * one such link for each address: opening one replaces the one before, a running upgrade's too. The
 * three backup functions open it and LEAVE IT OPEN. */
#ifndef PELLIX_UPGRADE_H
#define PELLIX_UPGRADE_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the JSON description at the end of a local firmware file. Gives 6025, and says why on the
 * console, when the file can't be read or has none. Works without Pellix_Initate. */
PELLIX_API int PELLIX_CALL Pellix_GetUpgradeFileInfo(const char* path, char* out, unsigned* ioLen);

/* Starts uploading a local firmware file, and returns once the recorder has accepted. A file that
 * is missing or empty gives 6021. Waits 4 time-outs. */
PELLIX_API int PELLIX_CALL Pellix_UploadUpgradeFile(int loginID, const char* path, int* transferID);

/* Opens the upgrade link and has the recorder install the uploaded firmware. Waits 20 s. */
PELLIX_API int PELLIX_CALL Pellix_UpgradeStart(int loginID, int* upgradeID);

/* Gives the status and the progress of the upgrade, in the recorder's terms. Waits 5 s. */
PELLIX_API int PELLIX_CALL Pellix_GetUpgradeStatus(int upgradeID, int* status, int* progress);

/* Closes the upgrade link. The recorder is not told. */
PELLIX_API int PELLIX_CALL Pellix_UpgradeStop(int upgradeID);

/* Lists the backups of the recorder at a dotted address. Out: NvrBackupVersionList. Waits 5 s. */
PELLIX_API int PELLIX_CALL Pellix_GetNvrBackupList(const char* address, char* out, unsigned* ioLen);

/* Has the recorder go back to a backup. Only the first 63 bytes of `name` are sent. Waits 20 s. */
PELLIX_API int PELLIX_CALL Pellix_RecoverNvrBackup(const char* address, const char* name);

/* Deletes a backup. Only the first 63 bytes of `name` are sent. Waits 20 s. */
PELLIX_API int PELLIX_CALL Pellix_DeleteNvrBackup(const char* address, const char* name);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_UPGRADE_H */
