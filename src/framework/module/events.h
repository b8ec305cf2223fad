// What modules are told besides packets.
#pragma once

#include <cstdint>

namespace pellix {

class IConnection;

// `fd` and `connection` name the socket that the event is about, unless a comment says otherwise.
enum EventId : int {
  EVENT_CONNECTION_ACCEPTED = 1,   // Of the listener; object: AcceptedSocket. An object event too.
  EVENT_CONNECTION_CONNECTED = 2,  // An object event too.
  EVENT_CONNECTION_CLOSE = 4,      // value: the socket error.
  EVENT_RECV_TIMEOUT = 6,
  EVENT_HEARTBEAT_TIMEOUT = 7,
  EVENT_CONNECTION_ATTACHED = 8,     // Raised on the worker that now owns the connection.
  EVENT_AFTER_CONNECTION_CLOSE = 9,  // Follows EVENT_CONNECTION_CLOSE, with the same values.
  EVENT_PACKET_DROPED = 15,          // value: packets dropped from the send list.
  EVENT_RECV_BUFF_DISCARD = 16,      // fd: the size of the read; value: bytes of noise skipped.
  EVENT_RAW_PACKET = 17,             // value: the delivery mode; object: CMsgPackage.
  EVENT_REGISTER_CONNECTION = 31,
  EVENT_SEND_SENDER_CONTROL = 33,  // Object event; value: the code; object: its uint64_t data.
  EVENT_BROADCAST_DATA = 36,       // value: the datagram's length; object: its bytes.
  EVENT_DATA_CLEAN = 40,
  EVENT_THREAD_TASK = 60,    // object: CThreadEventTask.
  EVENT_COMMON_ERROR = 100,  // fd: the seq of the peer's request; value: the result code.
};

enum ServiceId : int { SERVICE_NVR_SDK_LISTEN = 1 };

// Whoever raises an event keeps `connection` and `object` alive until it has been handled.
struct Event {
  int fd = 0;
  IConnection* connection = nullptr;
  intptr_t value = 0;
  void* object = nullptr;
};

}  // namespace pellix
