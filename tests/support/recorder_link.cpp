#include "support/recorder_link.h"

#include <set>
#include <thread>

#include "NvrMsg.pb.h"

namespace pellix::test {
namespace {

// The library and the recorders of a test share one host's ports. A recorder that streams on to a
// library socket that has closed may thus reach one of the recorders' own new UDP sockets, which
// must not take that for the library's traffic: no recorder of another host could ever see it.
class RecorderPorts {
 public:
  void Add(uint16_t port) {
    const std::lock_guard lock(mutex_);
    ports_.insert(port);
  }
  void Remove(uint16_t port) {
    const std::lock_guard lock(mutex_);
    ports_.erase(ports_.find(port));
  }
  bool Has(uint16_t port) const {
    const std::lock_guard lock(mutex_);
    return ports_.count(port) != 0;
  }

 private:
  mutable std::mutex mutex_;
  std::multiset<uint16_t> ports_;
};
RecorderPorts& g_udp_ports = *new RecorderPorts;

}  // namespace

RecorderLink::RecorderLink(std::unique_ptr<TestSocket> socket, int server_link_id)
    : server_link_id_(server_link_id),
      port_(socket->port()),
      udp_(socket->kind() == TestSocket::Kind::kUdp),
      socket_(std::move(socket)) {
  if (udp_) g_udp_ports.Add(port_);
}

RecorderLink::~RecorderLink() {
  if (udp_) g_udp_ports.Remove(port_);
}

Endpoint RecorderLink::peer() const {
  const std::lock_guard lock(socket_mutex_);
  return peer_;
}

bool RecorderLink::Send(int msg_id, uint32_t seq, std::string body) {
  return Send({msg_id, static_cast<uint32_t>(id()), seq, std::move(body)});
}

bool RecorderLink::Send(int msg_id, uint32_t seq, const google::protobuf::MessageLite& body) {
  return Send(msg_id, seq, body.SerializePartialAsString());
}

bool RecorderLink::SendBytes(std::string_view bytes) {
  const std::lock_guard sending(send_mutex_);
  const auto open = socket();
  if (!open) return false;

  while (!udp_ && split_size_ != 0 && bytes.size() > split_size_) {
    if (!open->Send(bytes.substr(0, split_size_))) return false;
    bytes.remove_prefix(split_size_);
    std::this_thread::sleep_for(split_pause_);
  }
  return open->Send(bytes, peer());
}

void RecorderLink::SplitWrites(size_t size, std::chrono::milliseconds pause) {
  const std::lock_guard sending(send_mutex_);
  split_size_ = size;
  split_pause_ = pause;
}

void RecorderLink::HangUp() {
  if (const auto open = socket()) open->Shutdown();
}

void RecorderLink::Serve(const std::function<void(Packet)>& on_packet) {
  const auto open = socket();
  Decoder decoder;
  Endpoint sender;
  while (const auto bytes = open->Receive(sender)) {
    if (udp_ && g_udp_ports.Has(sender.port)) continue;
    if (udp_) {
      const std::lock_guard lock(socket_mutex_);
      peer_ = sender;
    }
    decoder.Append(*bytes);
    while (auto packet = decoder.Next()) {
      if (id_ == 0) id_ = packet->link_id;
      on_packet(std::move(*packet));
    }
  }
  open->Shutdown();
  const std::lock_guard lock(socket_mutex_);
  socket_.reset();
}

std::shared_ptr<TestSocket> RecorderLink::socket() const {
  const std::lock_guard lock(socket_mutex_);
  return socket_;
}

bool Request::ReplyResult(int result) const {
  NvrMsg::AckMsg ack;
  ack.set_nresult(result);
  return Reply(ack);
}

}  // namespace pellix::test
