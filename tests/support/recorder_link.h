#pragma once

#include <google/protobuf/message_lite.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "support/test_socket.h"
#include "support/wait.h"
#include "support/wire.h"

namespace pellix::test {

// The recorder's end of one TCP connection, or one UDP socket that answers whoever spoke last.
// Any thread may call anything. The sends return false once the link has closed.
class RecorderLink {
 public:
  RecorderLink(std::unique_ptr<TestSocket> socket, int server_link_id);
  ~RecorderLink();
  RecorderLink(const RecorderLink&) = delete;
  RecorderLink& operator=(const RecorderLink&) = delete;

  // The login id or link id in the library's first packet; 0 before it.
  int id() const { return id_; }
  // What the recorder calls this link when it acknowledges a start.
  int server_link_id() const { return server_link_id_; }
  // The recorder's own port.
  uint16_t port() const { return port_; }
  // On UDP, where the library last sent from.
  Endpoint peer() const;
  bool is_udp() const { return udp_; }
  bool closed() const { return socket() == nullptr; }

  bool Send(const Packet& packet) { return SendBytes(Encode(packet)); }
  // With the link's own id in the header.
  bool Send(int msg_id, uint32_t seq, std::string body = {});
  bool Send(int msg_id, uint32_t seq, const google::protobuf::MessageLite& body);
  // One datagram on UDP. On TCP, another thread's bytes never land in between.
  bool SendBytes(std::string_view bytes);
  // From now on TCP sends go out `size` bytes at a time; 0 ends that.
  void SplitWrites(size_t size, std::chrono::milliseconds pause = {});

  void HangUp();
  // UDP has no way to tell that the library has closed its end.
  [[nodiscard]] bool WaitClosed() const {
    return WaitUntil([this] { return closed(); });
  }

 private:
  friend class TestRecorder;

  // Hands over each received packet and returns when the link has closed.
  void Serve(const std::function<void(Packet)>& on_packet);
  std::shared_ptr<TestSocket> socket() const;

  const int server_link_id_;
  const uint16_t port_;
  const bool udp_;
  std::atomic<int> id_{0};

  mutable std::mutex socket_mutex_;
  std::shared_ptr<TestSocket> socket_;  // Shared, so that it is never closed under a sender.
  Endpoint peer_;

  std::mutex send_mutex_;  // Taken before socket_mutex_.
  size_t split_size_ = 0;
  std::chrono::milliseconds split_pause_{};
};

using LinkPtr = std::shared_ptr<RecorderLink>;

// A packet from the library. The replies carry the next message id and the same sequence number.
struct Request : Packet {
  LinkPtr link;

  bool Reply(const google::protobuf::MessageLite& reply) const {
    return link->Send(msg_id + 1, seq, reply);
  }
  bool ReplyBytes(std::string bytes) const { return link->Send(msg_id + 1, seq, std::move(bytes)); }
  // An AckMsg that holds nothing but this result.
  bool ReplyResult(int result) const;
};

}  // namespace pellix::test
