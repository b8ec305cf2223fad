/*
 * Forks a child process that accepts connections and gives each a detached thread, which decodes
 * requests and answers them in order. A preview request keeps its thread busy sending frames after
 * the answer. The process lives until the owning object is destroyed or its creator dies.
 */
#include "peer.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>

#include "bare_socket.h"
#include "support/test_recorder.h"
#include "support/wire.h"

namespace pellix::bench {
namespace {

using test::Packet;

// Where the four bytes of the sequence number start in an encoded packet.
constexpr size_t kSeqOffset = 16;

// A packet that is encoded once and sent many times.
class Canned {
 public:
  Canned(int msg_id, std::string body) : bytes_(test::Encode(Packet{msg_id, 0, 0, body})) {}

  bool Send(const BareSocket& link, uint32_t seq) {
    for (size_t i = 0; i < sizeof seq; ++i) {
      // Most significant byte first: 258 is stored as 0, 0, 1, 2.
      bytes_[kSeqOffset + i] = static_cast<char>(seq >> (24 - 8 * i));
    }
    return link.Send(bytes_);
  }

 private:
  std::string bytes_;
};

std::string NtpAnswer() {
  NvrMsg::AckMsg ack = test::Ack();
  NvrMsg::NvrNtpParam& ntp = *ack.mutable_network_ntp();
  ntp.set_enable(1);
  ntp.set_time_zone(8);
  ntp.set_port(123);
  ntp.set_ntp_server("ntp.example");
  ntp.set_update_cycle(60);
  return ack.SerializeAsString();
}

void SendPreview(const BareSocket& link, uint32_t channel) {
  const size_t size = channel == kFloodChannel ? kFloodFrameSize : kFleetFrameSize;
  Canned frame(DATA_PREVIEW_STREAM, std::string(size, 'v'));
  const auto start = std::chrono::steady_clock::now();
  // One-frame previews stop after the first send, floods run until a send fails, and fleet
  // previews end after 25 * 10 = 250 frames.
  for (uint32_t seq = 1; frame.Send(link, seq) && channel != kOneFrameChannel; ++seq) {
    if (channel != kFleetChannel) continue;
    if (seq == kFleetFramesPerSecond * kFleetSeconds) break;
    // Deadlines count from the start, so one late frame doesn't delay the rest. At 40 ms apart,
    // frame 2 is due at 40 ms and frame 3 at 80 ms.
    std::this_thread::sleep_until(start +
                                  seq * std::chrono::milliseconds(1000 / kFleetFramesPerSecond));
  }
}

void Answer(const BareSocket& link, const Packet& request) {
  NvrMsg::AckMsg ack = request.msg_id == REQ_CLIENT_LOGIN ? test::LoginAck() : test::Ack();
  if (request.msg_id == REQ_START_PREVIEW_STREAM) ack.set_server_link_id(1);
  // An empty answer to the request for a data link means "the same port".
  Canned(request.msg_id + 1, request.msg_id == REQ_TCP_DATA_LINK ? "" : ack.SerializeAsString())
      .Send(link, request.seq);
  // Nothing more is read from this connection until the frames end.
  if (request.msg_id == REQ_START_PREVIEW_STREAM) {
    SendPreview(link, request.As<NvrMsg::ReqStartPreviewStream>().chid());
  }
}

void Serve(BareSocket link) {
  // Encoded once for each connection, so that a timed request costs only a new sequence number and
  // a send.
  Canned ntp(REQ_GET_NETWORK_NTP + 1, NtpAnswer());
  test::Decoder decoder;
  char buffer[1024];
  while (const size_t size = link.Receive(buffer, sizeof buffer)) {
    decoder.Append({buffer, size});
    // One read may complete several packets, or none.
    while (const auto request = decoder.Next()) {
      if (request->msg_id == REQ_GET_NETWORK_NTP) {
        ntp.Send(link, request->seq);
      } else {
        Answer(link, *request);
      }
    }
  }
}

}  // namespace

Peer::Peer() {
  const BareSocket listener = BareSocket::Listen();
  port_ = listener.port();
  // The socket already listens, so the parent may connect before the child first accepts.
  process_ = fork();
  if (process_ < 0) throw std::runtime_error("fork failed");
  if (process_ > 0) return;
  // The child never leaves this constructor. The signal keeps it from outliving a creator that
  // exits without running the destructor.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  while (true) std::thread(Serve, listener.Accept()).detach();
}

Peer::~Peer() {
  kill(process_, SIGKILL);
  // Reaps the child, which would otherwise stay as a zombie.
  waitpid(process_, nullptr, 0);
}

}  // namespace pellix::bench
