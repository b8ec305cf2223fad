#include "framework/harness/peer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pellix::test {
namespace {

using platform::IoStatus;

constexpr size_t kChunk = 0x10000;
constexpr int kTcpBufferSize = 1024 * 1024;
constexpr int kUdpBufferSize = 4 * 1024 * 1024;

}  // namespace

platform::Socket Bound(platform::Socket socket, const std::string& ip) {
  if (!socket.Bind({*platform::ParseIpv4(ip), 0})) throw std::runtime_error("cannot bind " + ip);
  return socket;
}

uint16_t PortOf(const platform::Socket& socket) { return socket.LocalEndpoint().value().port; }

Peer::Peer(platform::Socket socket) : socket_(std::move(socket)), udp_(false) {
  socket_.SetNonBlocking();
  socket_.SetNoDelay();
  // Left to itself it may grow until it swallows any queue that a test builds up.
  socket_.SetBufferSize(platform::SocketBuffer::kReceive, kTcpBufferSize);
}

Peer::Peer(const std::string& ip, uint16_t remote_port)
    : socket_(Bound(platform::Socket::OpenUdp(), ip)),
      udp_(true),
      remote_{*platform::ParseIpv4(kLoopback), remote_port} {
  socket_.SetNonBlocking();
  socket_.SetBufferSize(platform::SocketBuffer::kReceive, kUdpBufferSize);
}

void Peer::SendBytes(std::string_view bytes) {
  if (udp_) {
    socket_.SendTo(bytes.data(), bytes.size(), remote_);
  } else {
    unsent_ += bytes;
    Write();
  }
}

void Peer::Pump() {
  if (!socket_) return;
  Write();
  while (reading && !closed && Read()) {
  }
  while (auto packet = decoder_.Next()) received.push_back(std::move(*packet));
}

void Peer::Write() {
  while (written_ < unsent_.size()) {
    const auto sent = socket_.Send(&unsent_[written_], std::min(kChunk, unsent_.size() - written_));
    if (sent.status != IoStatus::kOk) return;
    written_ += sent.bytes;
  }
  unsent_.clear();
  written_ = 0;
}

bool Peer::Read() {
  char bytes[kChunk];
  const auto read =
      udp_ ? socket_.ReceiveFrom(bytes, kChunk, nullptr) : socket_.Receive(bytes, kChunk);
  if (read.status == IoStatus::kWouldBlock) return false;
  closed = !udp_ && read.bytes == 0;
  if (udp_) datagrams.emplace_back(bytes, read.bytes);
  decoder_.Append({bytes, read.bytes});
  return read.status == IoStatus::kOk;
}

}  // namespace pellix::test
