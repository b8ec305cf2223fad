/* Live video, playback, download and two-way talk.
 *
 * Each stream has a data link of its own, named by the id that its start gives. A start gives 6112
 * when the login's rights don't allow it, and leaves the id alone when it fails. Callbacks and user
 * values are not checked; user values 1 and 2 come back in StreamFrameInfo. A link on which nothing
 * arrives never times out. A stop closes the link whatever its result. That of a preview succeeds
 * on any acknowledgement, that of a talk even without one; that of a playback passes a refusal on.
 * A link id that is unknown or already closed gives 3001; for the stops and the seeks so does 0. */
#ifndef PELLIX_STREAMS_H
#define PELLIX_STREAMS_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Starts a live preview. In: ReqStartPreviewStream. The callback receives each frame with its media
 * header, the first one flagged PELLIX_DATA_FIRST. Waits 2 time-outs. */
PELLIX_API int PELLIX_CALL Pellix_VideoTranspondStart(int loginID, PellixDataCallback callback,
                                                      const char* json, int userValue1,
                                                      int userValue2, void* userData, int* linkID);

/* Starts a live preview that the recorder sends without media headers. In: ReqStartPreviewStream.
 */
PELLIX_API int PELLIX_CALL Pellix_VideoTranspondStartWithoutQorxhead(int loginID,
                                                                     PellixNoHeadCallback callback,
                                                                     const char* json,
                                                                     int userValue1, int userValue2,
                                                                     void* userData, int* linkID);

/* Stops a preview of either kind. Waits 5 s. */
PELLIX_API int PELLIX_CALL Pellix_VideoTranspondStop(int linkID);

/* Starts playing a record file. In: ReqStartPlaybackStreamFile. `onEnd` is called exactly once: at
 * the end of the recording, on the loss of the link, or after a stop or logout. A normal end is
 * followed by PELLIX_STATUS_PLAYBACK_LINK_CLOSED, just as a loss is. */
PELLIX_API int PELLIX_CALL Pellix_PlayBackStartByFile(int loginID, const char* json,
                                                      PellixDataCallback onData,
                                                      PellixEndCallback onEnd, int userValue1,
                                                      int userValue2, void* userData, int* linkID);

/* As Pellix_PlayBackStartByFile, for a span of time. In: ReqStartPlaybackStreamTime. `totalSize`
 * may be NULL; it receives the size that the recorder reports. Waits 40 s. */
PELLIX_API int PELLIX_CALL Pellix_PlayBackStartByTime(int loginID, const char* json,
                                                      PellixDataCallback onData,
                                                      PellixEndCallback onEnd, int userValue1,
                                                      int userValue2, void* userData,
                                                      uint64_t* totalSize, int* linkID);

/* Seeks to a byte position, given in two halves, from which Pellix_PlayBackGetPos then counts on.
 * Frames that arrive before the recorder's answer are dropped. */
PELLIX_API int PELLIX_CALL Pellix_SetFilePlayBackPos(int linkID, unsigned low, unsigned high);

/* Seeks to a time, given in two halves. Frames that arrive before the recorder's answer are
 * dropped. Pellix_PlayBackGetPos is not affected. */
PELLIX_API int PELLIX_CALL Pellix_SetTimePlayBackPos(int linkID, unsigned low, unsigned high);

/* Pauses, resumes or changes the speed of a playback. In: ReqControlMsg. */
PELLIX_API int PELLIX_CALL Pellix_PlayBackCtrl(int linkID, const char* json);

/* Returns NOT a result code but the bytes received on the link, media headers included; 0 for an
 * unknown id. */
PELLIX_API int64_t PELLIX_CALL Pellix_PlayBackGetPos(int linkID);

/* Stops a playback. Its end callback is still called, unless it has been already. */
PELLIX_API int PELLIX_CALL Pellix_PlayBackStop(int linkID);

/* As Pellix_PlayBackStartByFile with user values of 0, and then asks for speed 8192. It succeeds
 * even when that request fails. In: ReqStartPlaybackStreamFile. */
PELLIX_API int PELLIX_CALL Pellix_DownloadStart(int loginID, const char* json,
                                                PellixDataCallback onData, PellixEndCallback onEnd,
                                                int reserved1, void* userData, int reserved2,
                                                int* linkID);

/* As Pellix_PlayBackStartByTime with user values of 0, and then asks for speed 8192. It succeeds
 * even when that request fails. In: ReqStartPlaybackStreamTime. */
PELLIX_API int PELLIX_CALL Pellix_DownloadStartByTime(int loginID, const char* json,
                                                      PellixDataCallback onData,
                                                      PellixEndCallback onEnd, int reserved1,
                                                      void* userData, int reserved2,
                                                      uint64_t* totalSize, int* linkID);

/* The same as Pellix_PlayBackCtrl. */
PELLIX_API int PELLIX_CALL Pellix_DownloadCtrl(int linkID, const char* json);

/* The same as Pellix_PlayBackGetPos. */
PELLIX_API int64_t PELLIX_CALL Pellix_DownloadGetPos(int linkID);

/* The same as Pellix_PlayBackStop. */
PELLIX_API int PELLIX_CALL Pellix_DownloadStop(int linkID);

/* Connects microphone and speaker to the camera of a channel or, with a `channel` above 65536, to
 * the recorder itself. The newest talk takes over both devices. The callback, which may be NULL,
 * sees the audio of both directions (G.711 A-law, 8 kHz) and tells them apart by the low byte of
 * `flag`. A NULL `userData` gives 3002. It needs the G711SoundPlay library; when that is missing or
 * the audio does not start, the talk is closed again and the result is 6140 or 6141. */
PELLIX_API int PELLIX_CALL Pellix_TalkStart(int loginID, unsigned channel, int flag,
                                            PellixTalkCallback callback, void* userData,
                                            int* talkID);

/* Stops a talk: 0 whether the recorder acknowledges, refuses or does not answer. */
PELLIX_API int PELLIX_CALL Pellix_TalkStop(int talkID);

/* Does NOTHING: gives 3002 when `talkID` is 0, else 0. */
PELLIX_API int PELLIX_CALL Pellix_SetVolume(int talkID, int volume);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_STREAMS_H */
