// What the tests of previews, playbacks and talks share.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/api_test.h"

namespace pellix::test {

constexpr char kPreviewJson[] = R"({"chid":2,"rate_type":1,"trans_mode":3,"rate_size":4})";
constexpr char kFileJson[] = R"({"disk_no":1,"partition_no":2,"file_id":5000000000})";
constexpr char kTimeJson[] = R"({"chid":2,"stream_type":1,"start_time":100,"end_time":200})";
constexpr int kUserValue1 = 111;
constexpr int kUserValue2 = -222;
constexpr int kTalkFlag = 0x1FF;

using Bodies = std::vector<std::string>;

// The user data of a stream: keeps what its callbacks were given.
class Sink {
 public:
  struct Call {
    int link_id;
    int flag;
    std::string data;
  };

  static void PELLIX_CALL OnData(int link_id, int flag, const void* data, int size, void* sink);
  static void PELLIX_CALL OnNoHead(int link_id, const void* data, int size, int reserved1,
                                   int reserved2, int reserved3, int reserved4, void* sink);
  static void PELLIX_CALL OnTalk(int link_id, const void* data, int size, unsigned char flag,
                                 void* sink);
  static void PELLIX_CALL OnEnd(int link_id, int reserved, void* sink);

  // Run inside the callbacks, after the call has been noted. Set them before the start.
  std::function<void(int link_id)> in_data_callback;
  std::function<void(int link_id)> in_end_callback;

  std::vector<Call> calls() const;
  Bodies bodies() const;
  std::vector<int> flags() const;
  // The bodies, once there are at least that many or the deadline has passed.
  Bodies WaitFor(size_t count) const;
  int ends() const { return ends_; }

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::atomic<int> ends_{0};
};

// One kind of stream, for the tests that hold for all of them.
struct StreamKind {
  const char* name;
  int (*start)(int login_id, Sink& sink, int* link_id);
  int(PELLIX_CALL* stop)(int link_id);
  int start_id;
  int data_id;
  int stop_id;
  int closed_status;
  int ends;  // How often the end callback fires in a stream's life.
};
extern const StreamKind kPreview, kNoHeadPreview, kFilePlayback, kTimePlayback, kTalk;

// A running stream, with the recorder's end of its link.
struct Stream {
  int id;
  LinkPtr link;
  int data_id;

  Packet Data(uint32_t seq, std::string body) const {
    return {data_id, static_cast<uint32_t>(id), seq, std::move(body)};
  }
  void Send(uint32_t seq, std::string body) const { link->Send(Data(seq, std::move(body))); }
  // In one write or datagram, so that no timer of the library can fire between them.
  void SendTogether(const std::vector<Packet>& packets) const;
};

class StreamFixture : public ApiTest {
 protected:
  static constexpr int kUntouched = -77;

  // Throws when the start fails.
  Stream Start(const StreamKind& kind, Sink& sink, int login_id);
  Stream Start(const StreamKind& kind) { return Start(kind, sink_, login_id_); }
  // The result of a start that must not yield an id.
  int FailedStart(const StreamKind& kind, int login_id);
  int LoginWithRights(const std::vector<std::string>& rights);
  // Returns once the library has handled everything that was sent on the link before.
  void AwaitHandled(const Stream& stream);
  // The header of the next ordinary request must not carry a stream's server link id.
  void ExpectCommandLinkAsBefore();

  Sink sink_;
};

// What the library adds to every start request.
NvrMsg::LoginInfo Credentials();

}  // namespace pellix::test
