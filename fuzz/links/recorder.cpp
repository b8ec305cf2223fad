#include "fuzz/links/recorder.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include "fuzz/target.h"
#include "protocol/message_ids.h"

namespace pellix::fuzz {
namespace {

using platform::IoStatus;
using platform::Socket;

Socket Bound(Socket socket, uint16_t port) {
  Check(std::getenv("PELLIX_TEST_NETNS"), "a link target runs under cmake/netns.sh");
  Check(socket.SetNonBlocking() && socket.Bind({INADDR_LOOPBACK, port}), "the port is free");
  return socket;
}

bool IsRequest(int msg_id) {
  return msg_id != REQ_HEART_BEAT && msg_id != ACK_HEART_BEAT && msg_id != DATA_FILE_TRANSFER;
}

}  // namespace

void Recorder::Link::Send(std::string_view bytes) {
  if (datagrams) datagrams->SendTo(bytes.data(), bytes.size(), peer);
  if (stream) stream.Send(bytes.data(), bytes.size());
}

Recorder::Recorder()
    : listener_(Bound(Socket::OpenTcp(), kPort)),
      data_socket_(Bound(Socket::OpenUdp(), kPort)),
      upgrade_socket_(Bound(Socket::OpenUdp(), kUpgradePort)) {
  // Links inherit the options. The buffer takes the largest step in one write.
  listener_.SetBufferSize(platform::SocketBuffer::kSend, 2 * sizeof buffer_);
  Check(listener_.SetNoDelay() && listener_.Listen(SOMAXCONN), "the recorder listens");
}

bool Recorder::Receive() {
  bool received = Accept();
  for (Link& link : links_) received |= ReceiveStream(link);
  received |= ReceiveDatagram(data_socket_);
  received |= ReceiveDatagram(upgrade_socket_);
  return received;
}

void Recorder::Reset() {
  // A reset in place of a close, or the ports of finished inputs would be kept until none is left.
  const linger reset{/*l_onoff=*/1, /*l_linger=*/0};
  for (const Link& link : links_) {
    if (link.stream) setsockopt(link.stream.fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  links_.clear();
  asker_ = nullptr;
}

bool Recorder::Accept() {
  Socket stream;
  platform::Endpoint peer;
  if (listener_.Accept(&stream, &peer) != IoStatus::kOk) return false;
  stream.SetNonBlocking();
  links_.emplace_back().stream = std::move(stream);
  return true;
}

bool Recorder::ReceiveStream(Link& link) {
  const size_t size = link.stream ? link.stream.Receive(buffer_, sizeof buffer_).bytes : 0;
  if (size > 0) Decode(link, size);
  return size > 0;
}

bool Recorder::ReceiveDatagram(Socket& socket) {
  platform::Endpoint peer;
  const size_t size = socket.ReceiveFrom(buffer_, sizeof buffer_, &peer).bytes;
  if (size == 0) return false;
  const auto known = std::find_if(links_.begin(), links_.end(), [&](const Link& link) {
    return link.datagrams == &socket && link.peer.port == peer.port;
  });
  Link& link = known != links_.end() ? *known : links_.emplace_back();
  link.datagrams = &socket;
  link.peer = peer;
  Decode(link, size);
  return true;
}

void Recorder::Decode(Link& link, size_t size) {
  link.decoder.Append({buffer_, size});
  while (auto packet = link.decoder.Next()) {
    if (!IsRequest(packet->msg_id)) continue;
    link.request = std::move(*packet);
    asker_ = &link;
  }
}

}  // namespace pellix::fuzz
