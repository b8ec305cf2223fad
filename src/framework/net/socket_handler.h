// Everything that touches a socket on behalf of a connection. Handlers have no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/counters.h"
#include "framework/net/connection.h"
#include "platform/socket.h"

namespace pellix {

// What DoConnect and DoListen report, besides the system's own (positive) errors.
enum SocketResult : int {
  SOCK_OK = 0,
  SOCK_ERR_CREATE = -1,
  SOCK_ERR_INIT = -2,
  SOCK_ERR_CONNECT = -3,
  SOCK_ERR_TIMEOUT = -4,
  SOCK_ERR_SELECT = -5,
  SOCK_ERR_UNKNOWN = -8,
  SOCK_ERR_PENDING = -10,
};

// What a send gives in place of a byte count.
constexpr int kSendFailed = -1;
constexpr int kSendWouldBlock = -2;

class ISocketHandler {
 public:
  virtual ~ISocketHandler() = default;

  // ---- Any thread ----

  virtual SocketKind GetSocketKind() const = 0;
  // The largest packet that is sent whole.
  virtual size_t MaxPacketSize() const = 0;

  // Both give null and a `status` on failure. The caller hands the connection to a worker.
  // With a time-out of 0 a connect never blocks: the worker's reactor completes it.
  virtual RefPtr<CConnection> DoConnect(uint16_t port, const std::string& ip, int timeout_ms,
                                        int* status, IDataManager* owner) = 0;
  // Port 0 picks one, which the connection then gives as its peer's port.
  virtual RefPtr<CConnection> DoListen(uint16_t port, const std::string& ip, IDataManager* owner,
                                       int* status) = 0;
  // Sets the socket's options, and binds it unless `port` is 0.
  virtual int DoInitFd(platform::Socket& socket, uint16_t port, bool reuse) = 0;

  // One attempt: the bytes written, kSendFailed or kSendWouldBlock.
  virtual int Send(platform::Socket& socket, platform::Endpoint peer, std::string_view bytes) = 0;
  virtual void LogSendFailure(const CConnection& connection) const = 0;
  // Up to `tries` attempts, a millisecond apart, past the connection's send list.
  static int DoSend(CConnection& connection, std::string_view bytes, int tries);

  // ---- The connection's worker ----

  virtual void OnConnected(CConnection& /*connection*/) {}
  virtual void OnSocketRead(CConnection& connection) = 0;
  virtual void OnSocketWrite(CConnection& connection) = 0;
  // Reads like OnSocketRead, but throws the whole packets away.
  virtual void DrainSocket(CConnection& connection) = 0;
  // Raises EVENT_CONNECTION_CLOSE and EVENT_AFTER_CONNECTION_CLOSE, and only then gives the socket
  // back to the system. A second call does nothing.
  virtual void DoCloseConnection(CConnection& connection, CloseReason reason) = 0;
};

// What the TCP, UDP and multicast handlers have in common.
class SocketHandlerBase : public ISocketHandler {
 public:
  void OnSocketRead(CConnection& connection) final;
  void OnSocketWrite(CConnection& connection) final;
  void DrainSocket(CConnection& connection) final;
  void DoCloseConnection(CConnection& connection, CloseReason reason) final;

 protected:
  static constexpr int kSocketBufferSize = 1024 * 1024;

  enum class Input { kDeliver, kDiscard };

  bool IsTcp() const { return GetSocketKind() == SocketKind::kTcp; }
  // The UDP handler's lines about opening a socket are followed by an empty one.
  const char* ExtraLineEnd() const { return GetSocketKind() == SocketKind::kUdp ? "\r\n" : ""; }

  virtual platform::Socket DoCreateFd() = 0;
  // One read and what follows from it. False when there is no point in another.
  virtual bool ReadOnce(CConnection& connection, Input input) = 0;
  // Logs and counts a close, and returns the value for its events.
  virtual int OnClosing(CConnection& connection, platform::Socket& socket, CloseReason reason) = 0;

  // A socket bound for DoListen, which stores the port that it picked.
  platform::Socket OpenBound(uint16_t* port, int* status);
  RefPtr<CConnection> NewConnection(platform::Socket socket, ConnectionStatus status,
                                    IDataManager* owner, platform::Endpoint peer);
  // The options that TCP and UDP share.
  int SetUpSocket(platform::Socket& socket, uint16_t port, bool reuse) const;

  // Hands on the whole packets in the receive buffer, in place.
  static void CutPackets(CConnection& connection, size_t bytes_read, Input input);

 private:
  void Read(CConnection& connection, Input input);
};

}  // namespace pellix
