#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NvrMsg.pb.h"
#include "protocol/message_ids.h"
#include "support/recorder_link.h"

namespace pellix::test {

constexpr char kUser[] = "admin";
constexpr char kPassword[] = "open-sesame-4711";
constexpr char kLoginKey[] = "login-key-0815";
constexpr int kChannelCount = 16;

// An AckMsg with this result, to which a handler adds its payload.
NvrMsg::AckMsg Ack(int result = 0);
// The answer to a login: every right, the capabilities and kLoginKey.
NvrMsg::AckMsg LoginAck();
// The answer to a stream start: success and the link's server link id.
NvrMsg::AckMsg StartAck(const Request& start);
// A handler for REQ_START_PREVIEW_STREAM that goes on to send frames until the link closes.
void StreamLiveVideo(const Request& start);

// A recorder on a loopback address. Left alone it is a healthy one: it accepts any login, hands out
// data links, acknowledges starts, keeps an NTP setting and answers other requests with success.
// It sends no stream data by itself.
//
// Any thread may call anything. Each link has a thread of its own, on which the handlers of its
// packets run, one at a time; a handler that blocks stalls that link only.
//
//   recorder.Ignore(REQ_SET_NETWORK_NTP);
//   ... a call times out ...
//   recorder.Take(REQ_SET_NETWORK_NTP).ReplyResult(0);  // The answer comes late.
class TestRecorder {
 public:
  using Handler = std::function<void(const Request&)>;

  explicit TestRecorder(const std::string& ip = "127.0.0.1");
  ~TestRecorder();

  const std::string& ip() const { return ip_; }
  uint16_t port() const { return command_listener_.port(); }
  // The text for Pellix_Login. Logins with the same user replace each other.
  std::string LoginJson(const std::string& user = kUser) const;

  // Each of these replaces the way one message id is answered, until the next does.
  void On(int msg_id, Handler handler);
  void Answer(int msg_id, const google::protobuf::MessageLite& reply);
  void Refuse(int msg_id, int result) { Answer(msg_id, Ack(result)); }
  void Ignore(int msg_id);
  void HangUpOn(int msg_id);
  void Restore(int msg_id) { On(msg_id, nullptr); }
  // For the ids that have no handler of their own; null restores the healthy answers.
  void OnAnyOther(Handler handler) { On(kAnyOther, std::move(handler)); }

  // What a healthy recorder does with the request, for a handler or for a late answer.
  void AnswerNormally(const Request& request);

  void UseUdpDataLinks(bool udp = true) { udp_data_links_ = udp; }
  // A UDP port whose packets are handled like all others. Port 0 takes a free one.
  LinkPtr OpenUdp(uint16_t port = 0);

  // Waits for the oldest packet of that id that no Take has returned yet. Throws at the deadline.
  Request Take(int msg_id);
  // Waits for the newest link with that login id or link id. Throws at the deadline.
  LinkPtr Link(int id) const;
  // What has arrived so far, in order. A packet is here before it is answered.
  std::vector<Request> Received() const;
  std::vector<Request> Received(int msg_id) const;
  std::vector<LinkPtr> OpenLinks() const;
  // For long runs: packets and closed links are no longer kept, so memory stops growing.
  void StopRecording();
  // For a recorder that is never destroyed: the threads of links that it accepts from now on are
  // not joined, so that their ending with the process is not taken for a leak.
  void OutliveEveryLink() { detach_links_ = true; }

 private:
  static constexpr int kAnyOther = -1;
  static constexpr int kFirstServerLinkId = 7001;

  struct Served {
    LinkPtr link;
    LinkPtr owner;  // For a UDP data link: the command link that it ends with.
    std::thread thread;
  };

  void AcceptLinks(TestSocket& listener);
  LinkPtr StartServing(std::unique_ptr<TestSocket> socket, const LinkPtr& owner = nullptr);
  void Serve(const LinkPtr& link);
  void Dispatch(const Request& request);
  void ReapClosedLinks();
  void HangUpUdpLinks(const std::function<bool(const Served&)>& chosen);

  void OfferDataLink(const Request& request);
  void StopStream(const Request& request);
  void GetNtp(const Request& request);
  void SetNtp(const Request& request);

  const std::string ip_;
  TestSocket command_listener_;
  TestSocket data_listener_;
  std::vector<std::thread> acceptors_;
  std::atomic<bool> udp_data_links_{false};
  std::atomic<bool> detach_links_{false};

  mutable std::mutex mutex_;
  std::map<int, Handler> handlers_;
  std::list<Served> served_;
  bool stopping_ = false;
  int next_server_link_id_ = kFirstServerLinkId;
  bool recording_ = true;
  std::vector<LinkPtr> reaped_;
  std::vector<Request> received_;
  std::map<int, size_t> taken_up_to_;  // By message id, an index into received_.
  NvrMsg::NvrNtpParam ntp_;
};

// The text for Pellix_Login, for any address.
std::string LoginJson(const std::string& ip, int port, const std::string& user = kUser);

// The NTP setting that a recorder starts with, as the library renders it.
constexpr char kInitialNtpJson[] =
    R"({"enable":1,"time_zone":-5,"port":123,"ntp_server":"ntp.example","update_cycle":60})";

}  // namespace pellix::test
