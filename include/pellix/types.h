/* Result codes, status codes, callbacks and records. Include <pellix/pellix.h>, which opens with
 * the conventions that all functions share. */
#ifndef PELLIX_TYPES_H
#define PELLIX_TYPES_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define PELLIX_CALL __stdcall
#else
#define PELLIX_CALL
#endif

#if defined(__GNUC__) && !defined(_WIN32)
#define PELLIX_API __attribute__((visibility("default")))
#else
#define PELLIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's own results. Any other non-zero result is the recorder's, passed on unchanged. */
enum PellixResult {
  PELLIX_OK = 0,
  PELLIX_ERR_START_FAILED = -1,   /* Pellix_Initate was called before, or started no worker. */
  PELLIX_ERR_JSON_CONVERT = 2,    /* JSON text and message did not convert. */
  PELLIX_ERR_NO_MORE_FILES = 3,   /* Pellix_SearchNextFile only. */
  PELLIX_ERR_NEXT_FILE_ARG = 4,   /* Pellix_SearchNextFile only: an argument is 0 or NULL. */
  PELLIX_ERR_PARAM_ERROR = 8,     /* An empty reply, or a request that lacks something. */
  PELLIX_ERR_EXPORT_CONVERT = 10, /* Pellix_ConfigExport could not write the JSON. */
  PELLIX_ERR_BUFFER_TOO_SMALL = 16,
  PELLIX_ERR_NEW_FAILED = 1000, /* Out of memory or of another resource. */
  PELLIX_ERR_CONNECT_FAILED = 2000,
  PELLIX_ERR_SEND_FAILED = 2001,
  PELLIX_ERR_DO_CONNECT_FAILED = 2003,     /* A bad address, or a connect that failed at once. */
  PELLIX_ERR_SEARCH_CONNECT_FAILED = 2004, /* The search socket could not be opened. */
  PELLIX_ERR_LINK_CLOSED = 2007,           /* The link was refused, or closed before the answer. */
  PELLIX_ERR_NO_CONNECTION = 3001, /* No such login or link, or the library is not running. */
  PELLIX_ERR_INVALID_ARG = 3002,
  PELLIX_ERR_ACK_NO_DATA = 3004, /* The reply lacks what was asked for. */
  PELLIX_ERR_NO_PACKET_BODY = 6000,
  PELLIX_ERR_PARSE_FAILED = 6001, /* The reply is malformed. */
  PELLIX_ERR_WAIT_TIMEOUT = 6002,
  PELLIX_ERR_HEARTBEAT_TIMEOUT = 6005,
  PELLIX_ERR_SERIALIZE_FAILED = 6006,
  PELLIX_ERR_LOCAL_FILE_FAILED = 6021, /* The local file is missing, empty or unreadable. */
  PELLIX_ERR_UPLOAD_OPEN_FILE_FAILED = 6023,
  PELLIX_ERR_DOWNLOAD_OPEN_FILE_FAILED = 6024,
  PELLIX_ERR_UPGRADE_FILE_INFO_FAILED = 6025,
  PELLIX_ERR_WRITE_FILE_FAILED = 6026,
  PELLIX_ERR_RECV_OPEN_FILE_FAILED = 6027,
  PELLIX_ERR_SEND_FILE_FAILED = 6028,
  PELLIX_ERR_NO_TRANSFER_DATA = 6030, /* No transfer is running on the link. */
  PELLIX_ERR_OFFSET_TOO_BIG = 6040,
  /* 6050 to 6067: a file operation failed with the errno of that name. */
  PELLIX_ERR_FILE_EPERM = 6050,
  PELLIX_ERR_FILE_ENOENT = 6051,
  PELLIX_ERR_FILE_EIO = 6052,
  PELLIX_ERR_FILE_ENXIO = 6053,
  PELLIX_ERR_FILE_ENOEXEC = 6054,
  PELLIX_ERR_FILE_EBADF = 6055,
  PELLIX_ERR_FILE_ENOMEM = 6056,
  PELLIX_ERR_FILE_EACCES = 6057,
  PELLIX_ERR_FILE_EFAULT = 6058,
  PELLIX_ERR_FILE_EBUSY = 6059,
  PELLIX_ERR_FILE_EFBIG = 6060,
  PELLIX_ERR_FILE_ENOSPC = 6061,
  PELLIX_ERR_FILE_EROFS = 6062,
  PELLIX_ERR_FILE_EDEADLK = 6063,
  PELLIX_ERR_FILE_ENAMETOOLONG = 6064,
  PELLIX_ERR_FILE_EILSEQ = 6065,
  PELLIX_ERR_FILE_STRUNCATE = 6066,
  PELLIX_ERR_FILE_EEXIST = 6067,
  PELLIX_ERR_NO_RIGHT = 6112,           /* The login's rights do not allow it. */
  PELLIX_ERR_TALK_RECORD_FAILED = 6140, /* No audio library, or the microphone did not start. */
  PELLIX_ERR_TALK_PLAY_FAILED = 6141    /* The speaker did not start. */
};

/* What the status callback reports, and which id comes with it. */
enum PellixStatus {
  PELLIX_STATUS_NVR_DISCONNECTED = 1,     /* Login id: its link was lost, or it was replaced. */
  PELLIX_STATUS_TALK_SEND_FAILED = 2,     /* Talk id: its link closed; each block not sent. */
  PELLIX_STATUS_PLAYBACK_LINK_CLOSED = 4, /* Link id: closed without a stop, a normal end too. */
  PELLIX_STATUS_PREVIEW_LINK_CLOSED = 8   /* Link id: closed without a stop. */
};

/* The `flag` of a data callback. */
enum PellixDataFlag {
  PELLIX_DATA_FILE_SIZE = 0, /* Common-file download accepted: `data` is the uint64_t size. */
  PELLIX_DATA_NEXT = 1,
  PELLIX_DATA_FILE_END = 2, /* Common-file download complete: no data. */
  PELLIX_DATA_FIRST = 100   /* The first packet of a preview or of a common-file download. */
};

/* One media frame with its header taken apart. The recorder defines the types and the words.
 * 64 bytes on 32-bit Windows. */
typedef struct StreamFrameInfo {
  uint8_t frameType;
  uint8_t subType;
  uint16_t headerWordA;
  uint16_t headerWordB;
  uint8_t reserved0;
  uint8_t extByte;      /* Frame types 8, 14, 22 and 28 to 31; else 0. */
  uint32_t extValue;    /* Likewise. */
  uint32_t extWords[3]; /* Type 26 with subtype 5 or 7, type 35 with 19, 20, 32 or 33; else 0. */
  const uint8_t* payload;
  uint32_t payloadLength;
  int32_t userValue1;
  int32_t userValue2;
  void* userData;
  int32_t linkID;
  uint8_t reserved1[16];
} StreamFrameInfo;

/* A recorder's answer to the search, as it came. Integers are little-endian. */
typedef struct NvrSearchPacket {
  uint32_t version;
  uint32_t cmd;
  uint32_t reserved0;
  uint8_t ip[4]; /* In the order of the dotted text. */
  uint32_t port;
  uint8_t reserved1[16];
  uint32_t type;
  uint8_t reserved2[188];
} NvrSearchPacket;

/* Whatever a callback is pointed to is valid only until it returns. */
typedef void(PELLIX_CALL* PellixStatusCallback)(int code, int id, int user1, void* user2);
/* `info` is NULL when the recorder sent none. The result is ignored. */
typedef int(PELLIX_CALL* PellixAlarmCallback)(unsigned cmd, unsigned type, unsigned channel,
                                              const char* ip, const char* info, void* user);
typedef void(PELLIX_CALL* PellixSearchCallback)(const NvrSearchPacket* answer, void* user);
typedef void(PELLIX_CALL* PellixFrameCallback)(const StreamFrameInfo* frame);
typedef void(PELLIX_CALL* PellixDataCallback)(int linkID, int flag, const void* data, int size,
                                              void* user);
/* The reserved arguments of these two are 0. */
typedef void(PELLIX_CALL* PellixNoHeadCallback)(int linkID, const void* data, int size,
                                                int reserved1, int reserved2, int reserved3,
                                                int reserved4, void* user);
typedef void(PELLIX_CALL* PellixEndCallback)(int linkID, int reserved, void* user);
/* `flag` is 0 for the microphone's audio; for the recorder's, the low byte of the talk's flag. */
typedef void(PELLIX_CALL* PellixTalkCallback)(int talkID, const void* data, int size,
                                              unsigned char flag, void* user);

#ifdef __cplusplus
}
#endif

#endif /* PELLIX_TYPES_H */
