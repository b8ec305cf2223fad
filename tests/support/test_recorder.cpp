#include "support/test_recorder.h"

#include <optional>
#include <stdexcept>

namespace pellix::test {
namespace {

void JoinIfAttached(std::thread& thread) {
  if (thread.joinable()) thread.join();
}

constexpr int kRightEntries = 4;
constexpr int kGeneralRights = 32;
// Not where the recorder is: the library must connect to the address of the command link.
constexpr char kAnnouncedIp[] = "127.255.255.254";

void FillRequiredNumbers(google::protobuf::Message& message, uint32_t value) {
  const auto* descriptor = message.GetDescriptor();
  for (int i = 0; i < descriptor->field_count(); ++i) {
    const auto* field = descriptor->field(i);
    if (field->is_required()) message.GetReflection()->SetUInt32(&message, field, value);
  }
}

NvrMsg::NvrNtpParam InitialNtp() {
  NvrMsg::NvrNtpParam ntp;
  ntp.set_enable(1);
  ntp.set_time_zone(-5);
  ntp.set_port(123);
  ntp.set_ntp_server("ntp.example");
  ntp.set_update_cycle(60);
  return ntp;
}

template <typename Offer>
Offer DataLinkOffer(uint16_t port) {
  Offer offer;
  offer.set_target_dev_id("");
  offer.set_data_link_port(port);
  offer.set_data_link_ip(kAnnouncedIp);
  return offer;
}

}  // namespace

NvrMsg::AckMsg Ack(int result) {
  NvrMsg::AckMsg ack;
  ack.set_nresult(result);
  return ack;
}

NvrMsg::AckMsg LoginAck() {
  NvrMsg::AckMsg ack = Ack();
  auto& info = *ack.mutable_login_info();
  info.set_login_key(kLoginKey);
  for (int i = 0; i < kRightEntries; ++i) {
    info.mutable_right()->add_right_list(std::string(i == 0 ? kGeneralRights : kChannelCount, '1'));
  }
  auto& capabilities = *info.mutable_nvr_cap();
  FillRequiredNumbers(*capabilities.mutable_dev_cap(), 1);
  FillRequiredNumbers(*capabilities.mutable_software_cap(), 1);
  FillRequiredNumbers(*capabilities.mutable_decoder_cap(), 1);
  FillRequiredNumbers(*capabilities.mutable_network_cap(), 1);
  capabilities.mutable_dev_cap()->set_video_chns(kChannelCount);
  return ack;
}

NvrMsg::AckMsg StartAck(const Request& start) {
  NvrMsg::AckMsg ack = Ack();
  ack.set_server_link_id(start.link->server_link_id());
  return ack;
}

void StreamLiveVideo(const Request& start) {
  constexpr size_t kPayloadSize = 8 * 1024;
  constexpr std::chrono::milliseconds kFrameInterval(40);
  const std::string frame = Encode(MediaFrame{Pattern(kPayloadSize)});
  start.Reply(StartAck(start));
  for (uint32_t seq = 1; start.link->Send(DATA_PREVIEW_STREAM, seq, frame); ++seq) {
    std::this_thread::sleep_for(kFrameInterval);
  }
}

std::string LoginJson(const std::string& ip, int port, const std::string& user) {
  return R"({"user_info":{"user_name":")" + Base64(user) + R"(","password":")" + Base64(kPassword) +
         R"("},"strNvrIp":")" + ip + R"(","nNvrPort":)" + std::to_string(port) + "}";
}

TestRecorder::TestRecorder(const std::string& ip)
    : ip_(ip),
      command_listener_(TestSocket::Kind::kTcp, ip),
      data_listener_(TestSocket::Kind::kTcp, ip),
      ntp_(InitialNtp()) {
  command_listener_.Listen();
  data_listener_.Listen();
  acceptors_.emplace_back([this] { AcceptLinks(command_listener_); });
  acceptors_.emplace_back([this] { AcceptLinks(data_listener_); });
}

TestRecorder::~TestRecorder() {
  std::list<Served> served;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    served.swap(served_);
  }
  command_listener_.Shutdown();
  data_listener_.Shutdown();
  for (Served& entry : served) entry.link->HangUp();
  for (Served& entry : served) JoinIfAttached(entry.thread);
  for (std::thread& acceptor : acceptors_) acceptor.join();
}

std::string TestRecorder::LoginJson(const std::string& user) const {
  return test::LoginJson(ip_, port(), user);
}

void TestRecorder::On(int msg_id, Handler handler) {
  const std::lock_guard lock(mutex_);
  handlers_[msg_id] = std::move(handler);
}

void TestRecorder::Answer(int msg_id, const google::protobuf::MessageLite& reply) {
  On(msg_id, [bytes = reply.SerializePartialAsString()](const Request& request) {
    request.ReplyBytes(bytes);
  });
}

void TestRecorder::Ignore(int msg_id) {
  On(msg_id, [](const Request&) {});
}

void TestRecorder::HangUpOn(int msg_id) {
  On(msg_id, [](const Request& request) { request.link->HangUp(); });
}

void TestRecorder::AnswerNormally(const Request& request) {
  switch (request.msg_id) {
    case REQ_CLIENT_LOGIN:
      request.Reply(LoginAck());
      break;
    case REQ_HEART_BEAT:
      request.ReplyBytes({});
      break;
    case REQ_TCP_DATA_LINK:
      OfferDataLink(request);
      break;
    case REQ_START_PREVIEW_STREAM:
    case REQ_START_PREVIEW_STREAM_NO_QORX_HEAD:
    case REQ_START_PLAYBACK_BY_FILE:
    case REQ_START_PLAYBACK_BY_TIME:
    case REQ_START_NET_TALK:
      request.Reply(StartAck(request));
      break;
    case REQ_STOP_PREVIEW_STREAM:
    case REQ_STOP_PLAYBACK:
    case REQ_STOP_NET_TALK:
      StopStream(request);
      break;
    case REQ_GET_NETWORK_NTP:
    case REQ_GET_NETWORK_NTP_ALT:
      GetNtp(request);
      break;
    case REQ_SET_NETWORK_NTP:
      SetNtp(request);
      break;
    case ACK_MSG_RESULT:
    case ACK_HEART_BEAT:
    case DATA_NET_TALK_UP:
    case DATA_FILE_TRANSFER:
    case ACK_FILE_DOWNLOAD_START:
    case ACK_FILE_UPLOAD_START:
    case ACK_FILE_TRANSFER_SENDER_CONTROL:
    case ACK_FILE_TRANSFER_RECEIVER_CONTROL:
      break;
    default:
      request.ReplyResult(0);
  }
}

LinkPtr TestRecorder::OpenUdp(uint16_t port) {
  return StartServing(std::make_unique<TestSocket>(TestSocket::Kind::kUdp, ip_, port));
}

Request TestRecorder::Take(int msg_id) {
  std::optional<Request> found;
  const bool arrived = WaitUntil([&] {
    const std::lock_guard lock(mutex_);
    for (size_t& next = taken_up_to_[msg_id]; next < received_.size() && !found; ++next) {
      if (received_[next].msg_id == msg_id) found = received_[next];
    }
    return found.has_value();
  });
  if (!arrived) throw std::runtime_error("message " + std::to_string(msg_id) + " did not arrive");
  return std::move(*found);
}

LinkPtr TestRecorder::Link(int id) const {
  LinkPtr newest;
  const auto consider = [&](const LinkPtr& link) {
    if (link->id() != id) return;
    if (!newest || link->server_link_id() > newest->server_link_id()) newest = link;
  };
  const bool found = WaitUntil([&] {
    const std::lock_guard lock(mutex_);
    for (const Served& entry : served_) consider(entry.link);
    for (const LinkPtr& link : reaped_) consider(link);
    return newest != nullptr;
  });
  if (!found) throw std::runtime_error("no link has the id " + std::to_string(id));
  return newest;
}

std::vector<Request> TestRecorder::Received() const {
  const std::lock_guard lock(mutex_);
  return received_;
}

std::vector<Request> TestRecorder::Received(int msg_id) const {
  const std::lock_guard lock(mutex_);
  std::vector<Request> matching;
  for (const Request& request : received_) {
    if (request.msg_id == msg_id) matching.push_back(request);
  }
  return matching;
}

std::vector<LinkPtr> TestRecorder::OpenLinks() const {
  const std::lock_guard lock(mutex_);
  std::vector<LinkPtr> open;
  for (const Served& entry : served_) {
    if (!entry.link->closed()) open.push_back(entry.link);
  }
  return open;
}

void TestRecorder::StopRecording() {
  const std::lock_guard lock(mutex_);
  recording_ = false;
}

void TestRecorder::AcceptLinks(TestSocket& listener) {
  while (auto socket = listener.Accept()) StartServing(std::move(socket));
}

LinkPtr TestRecorder::StartServing(std::unique_ptr<TestSocket> socket, const LinkPtr& owner) {
  ReapClosedLinks();
  const std::lock_guard lock(mutex_);
  const auto link = std::make_shared<RecorderLink>(std::move(socket), next_server_link_id_++);
  if (owner && owner->closed()) link->HangUp();
  if (stopping_) return link;
  std::thread thread([this, link] { Serve(link); });
  if (detach_links_) thread.detach();
  served_.push_back({link, owner, std::move(thread)});
  return link;
}

void TestRecorder::Serve(const LinkPtr& link) {
  link->Serve([&](Packet packet) { Dispatch({std::move(packet), link}); });
  HangUpUdpLinks([&](const Served& entry) { return entry.owner == link; });
}

void TestRecorder::Dispatch(const Request& request) {
  Handler handler;
  {
    // One lock for both, so that a test that has seen the packet cannot change its handler.
    const std::lock_guard lock(mutex_);
    if (recording_) received_.push_back(request);
    handler = handlers_[request.msg_id] ? handlers_[request.msg_id] : handlers_[kAnyOther];
  }
  if (handler) {
    handler(request);
  } else {
    AnswerNormally(request);
  }
}

void TestRecorder::ReapClosedLinks() {
  std::list<Served> closed;
  {
    const std::lock_guard lock(mutex_);
    for (auto next = served_.begin(); next != served_.end();) {
      const auto entry = next++;
      if (!entry->link->closed()) continue;
      if (recording_) reaped_.push_back(entry->link);
      closed.splice(closed.end(), served_, entry);
    }
  }
  for (Served& entry : closed) JoinIfAttached(entry.thread);
}

void TestRecorder::HangUpUdpLinks(const std::function<bool(const Served&)>& chosen) {
  const std::lock_guard lock(mutex_);
  for (const Served& entry : served_) {
    if (entry.link->is_udp() && chosen(entry)) entry.link->HangUp();
  }
}

void TestRecorder::OfferDataLink(const Request& request) {
  if (!udp_data_links_) {
    request.Reply(DataLinkOffer<NvrMsg::AckTcpDataLink>(data_listener_.port()));
    return;
  }
  const LinkPtr link =
      StartServing(std::make_unique<TestSocket>(TestSocket::Kind::kUdp, ip_), request.link);
  request.link->Send(ACK_UDP_DATA_LINK, request.seq,
                     DataLinkOffer<NvrMsg::AckUdpDataLink>(link->port()));
}

// A TCP link is left for the library to close, so that a test sees whether it does.
void TestRecorder::StopStream(const Request& request) {
  HangUpUdpLinks([&](const Served& entry) {
    return entry.link->server_link_id() == static_cast<int>(request.link_id);
  });
  request.ReplyResult(0);
}

void TestRecorder::GetNtp(const Request& request) {
  NvrMsg::AckMsg ack = Ack();
  {
    const std::lock_guard lock(mutex_);
    *ack.mutable_network_ntp() = ntp_;
  }
  request.Reply(ack);
}

void TestRecorder::SetNtp(const Request& request) {
  {
    // The request has the setting's fields under the same numbers, all of them optional.
    const std::lock_guard lock(mutex_);
    ntp_.MergeFromString(request.body);
  }
  request.ReplyResult(0);
}

}  // namespace pellix::test
