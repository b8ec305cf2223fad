// A connection as modules see it. The socket's side of it is CConnection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/base/ref_counter.h"
#include "framework/base/utilities.h"
#include "framework/module/close_reason.h"
#include "framework/module/link_data.h"
#include "platform/socket.h"

namespace pellix {

class IDataManager;

// How long a supervised peer may stay silent.
constexpr int64_t kAliveTimeoutMs = 120000;

enum class ConnectionStatus : int { kClosed = 0, kOpen = 1, kListening = 2, kConnecting = 16 };
enum class SocketKind : int { kTcp = 0, kUdp = 1, kMulticast = 2 };

enum class CloseMode : int {
  kAfterSending = 0,  // What is queued still goes out.
  kForce = 1,
};

// With any other mode than kDeliverToModules, packets are raised as EVENT_RAW_PACKET.
enum DeliveryMode : int { kDeliverToModules = 0, kDeliverDatagrams = 3 };

// GetId is the number that the socket has, or had until it was closed: the key of the connection's
// data on its worker. Other threads name a connection by a reference, never by that number.
class IConnection : public CRefObjID<int> {
 public:
  // For stream modules.
  struct DataStatistics {
    uint64_t packets = 0;
    uint64_t lost = 0;
  };

  // ---- Any thread ----

  // kNoSocket once closed.
  virtual int GetFd() const = 0;
  virtual ConnectionStatus GetStatus() const = 0;
  virtual SocketKind GetSocketKind() const = 0;
  virtual size_t MaxPacketSize() const = 0;
  virtual platform::Endpoint GetPeerAddr() const = 0;
  virtual void SetPeerAddr(platform::Endpoint peer) = 0;
  virtual uint32_t GetLinkId() const = 0;
  virtual IDataManager* GetDataManager() const = 0;
  // Null when it has none; else valid for as long as the connection is.
  virtual ILinkData* GetLinkData() const = 0;

  virtual uint32_t GetSeq() const = 0;
  // Never 0.
  virtual uint32_t NextSeq() = 0;

  // A `seq` of 0 means the next one, a `link_id` of 0 the connection's own. What is too large for
  // one packet goes in segments. True once the message is written or queued.
  virtual bool SendMsg(int msg_id, const Message* body, uint32_t seq = 0, uint32_t link_id = 0,
                       const Message* ext = nullptr) = 0;
  virtual bool SendMsg(int msg_id, std::string_view body, uint32_t seq = 0, uint32_t link_id = 0,
                       std::string_view ext = {}) = 0;
  virtual size_t SendListSize() const = 0;

  // Only asks: the worker closes the socket, and nothing is dispatched in the meantime.
  virtual void CloseConnection(CloseMode mode, CloseReason reason) = 0;
  virtual bool IsCloseRequested() const = 0;
  // Has the worker throw away, once, the whole packets that have arrived.
  virtual void SetDrainFlag(bool drain) = 0;
  // Whether bytes have arrived that the worker has not finished handling.
  virtual bool HasUnhandledInput() = 0;
  // A mark just after all that has arrived so far, read or not, to compare with GetPacketEnd. It
  // counts the bytes of a stream, and datagrams. Some systems can't tell how many datagrams wait,
  // so those are taken out of the socket, in order, and the worker reads them from here.
  virtual uint64_t MarkArrived() = 0;

  // ---- The owning worker, or whoever sets the connection up before handing it over ----

  virtual void SetDataManager(IDataManager& owner) = 0;
  virtual void SetLinkId(uint32_t link_id) = 0;
  // Once only. The connection takes the link's id.
  virtual void SetLinkData(RefPtr<ILinkData> link) = 0;
  virtual int GetDeliveryMode() const = 0;
  virtual bool IsReverseLink() const = 0;
  virtual void SetReverseLink() = 0;
  virtual DataStatistics& GetDataStatistics() = 0;
  // Where the packet being dispatched ends, by the measure of MarkArrived; a joined packet ends
  // with its last piece. So it ends after a mark only if some of it arrived after the mark.
  virtual uint64_t GetPacketEnd() const = 0;

  // Tick time; 0 while the peer is not supervised.
  virtual int64_t GetAliveDeadline() const = 0;
  virtual void SetAliveTimeout(int64_t ms) = 0;
  virtual void SetAliveCheck(bool check) = 0;
  // Makes a passed deadline raise EVENT_HEARTBEAT_TIMEOUT in place of EVENT_RECV_TIMEOUT.
  virtual void SetTimeoutEventFlag(bool flag) = 0;
  virtual void SetHeartBeatTime(int64_t ms) = 0;
  virtual void SetHeartBeatSend(bool send) = 0;
  // Whether a heartbeat is due.
  virtual bool CheckHeartBeat() const = 0;
};

using ConnectionRef = RefPtr<IConnection>;

// Comes with EVENT_CONNECTION_ACCEPTED. The socket is closed unless a handler takes it.
struct AcceptedSocket {
  platform::Socket socket;
  platform::Endpoint peer;
};

}  // namespace pellix
