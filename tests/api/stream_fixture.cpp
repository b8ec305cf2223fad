/*
 * Records what stream callbacks deliver and describes five ways to start a stream in one common
 * form. The callbacks get their sink back from the user pointer, note the call and then run the
 * test's hook. The tables put start functions of different signatures behind one, next to the
 * message ids and status that a test compares, so that the same test body can run for each kind.
 * The fixture starts a stream through such a table and pairs its id with the recorder's end of the
 * link.
 */
#include "api/stream_fixture.h"

#include <stdexcept>

namespace pellix::test {

void Sink::OnData(int link_id, int flag, const void* data, int size, void* sink) {
  auto& self = *static_cast<Sink*>(sink);
  const auto* bytes = static_cast<const char*>(data);
  // Copied first and run after the lock is released: a hook may block for long or stop the stream,
  // and a test must still be able to read the calls meanwhile.
  const auto hook = self.in_data_callback;
  {
    const std::lock_guard lock(self.mutex_);
    self.calls_.push_back({link_id, flag, {bytes, bytes + size}});
  }
  if (hook) hook(link_id);
}

void Sink::OnNoHead(int link_id, const void* data, int size, int reserved1, int reserved2,
                    int reserved3, int reserved4, void* sink) {
  // Folds the four reserved values into the flag, so that a nonzero one in any place shows up in
  // flags().
  OnData(link_id, reserved1 | reserved2 | reserved3 | reserved4, data, size, sink);
}

void Sink::OnTalk(int link_id, const void* data, int size, unsigned char flag, void* sink) {
  OnData(link_id, flag, data, size, sink);
}

void Sink::OnEnd(int link_id, int reserved, void* sink) {
  EXPECT_EQ(reserved, 0);
  auto& self = *static_cast<Sink*>(sink);
  // Copied before the count goes up, because a test that waits for the count may go on at once.
  // The sink is not touched after the increment.
  const auto hook = self.in_end_callback;
  ++self.ends_;
  if (hook) hook(link_id);
}

std::vector<Sink::Call> Sink::calls() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}

Bodies Sink::bodies() const {
  Bodies all;
  // Walks a copy taken under the lock, so the callbacks can go on adding calls meanwhile.
  for (const Call& call : calls()) all.push_back(call.data);
  return all;
}

std::vector<int> Sink::flags() const {
  std::vector<int> all;
  for (const Call& call : calls()) all.push_back(call.flag);
  return all;
}

Bodies Sink::WaitFor(size_t count) const {
  // The predicate releases the mutex before bodies() takes it again, since a std::mutex must not
  // be locked twice by one thread. After a timeout the test is marked as failed and whatever has
  // come is returned.
  EXPECT_TRUE(WaitUntil([&] {
    const std::lock_guard lock(mutex_);
    return calls_.size() >= count;
  }));
  return bodies();
}

// After the two functions come the ids of start, data and stop, the status for a link closed by
// the recorder, and the number of end callbacks. That number is 0 here because this start takes no
// end callback.
const StreamKind kPreview = {"Preview",
                             [](int login_id, Sink& sink, int* link_id) {
                               return Pellix_VideoTranspondStart(login_id, Sink::OnData,
                                                                 kPreviewJson, kUserValue1,
                                                                 kUserValue2, &sink, link_id);
                             },
                             Pellix_VideoTranspondStop,
                             20000,
                             20004,
                             20002,
                             PELLIX_STATUS_PREVIEW_LINK_CLOSED,
                             0};

// Stops through the same function and message as kPreview; the ids of start and data differ.
const StreamKind kNoHeadPreview = {"NoHeadPreview",
                                   [](int login_id, Sink& sink, int* link_id) {
                                     return Pellix_VideoTranspondStartWithoutQorxhead(
                                         login_id, Sink::OnNoHead, kPreviewJson, kUserValue1,
                                         kUserValue2, &sink, link_id);
                                   },
                                   Pellix_VideoTranspondStop,
                                   20006,
                                   20005,
                                   20002,
                                   PELLIX_STATUS_PREVIEW_LINK_CLOSED,
                                   0};

const StreamKind kFilePlayback = {"FilePlayback",
                                  [](int login_id, Sink& sink, int* link_id) {
                                    return Pellix_PlayBackStartByFile(
                                        login_id, kFileJson, Sink::OnData, Sink::OnEnd, kUserValue1,
                                        kUserValue2, &sink, link_id);
                                  },
                                  Pellix_PlayBackStop,
                                  20100,
                                  20112,
                                  20104,
                                  PELLIX_STATUS_PLAYBACK_LINK_CLOSED,
                                  1};

// Differs from kFilePlayback in how it starts and in the start id; data, stop and closing status
// are the same.
const StreamKind kTimePlayback = {"TimePlayback",
                                  [](int login_id, Sink& sink, int* link_id) {
                                    return Pellix_PlayBackStartByTime(
                                        login_id, kTimeJson, Sink::OnData, Sink::OnEnd, kUserValue1,
                                        kUserValue2, &sink, nullptr, link_id);
                                  },
                                  Pellix_PlayBackStop,
                                  20102,
                                  20112,
                                  20104,
                                  PELLIX_STATUS_PLAYBACK_LINK_CLOSED,
                                  1};

// A talk whose link is lost is reported with the status for a failed send, not with one for a
// closed link.
const StreamKind kTalk = {"Talk",
                          [](int login_id, Sink& sink, int* link_id) {
                            return Pellix_TalkStart(login_id, 2, kTalkFlag, Sink::OnTalk, &sink,
                                                    link_id);
                          },
                          Pellix_TalkStop,
                          20150,
                          20157,
                          20154,
                          PELLIX_STATUS_TALK_SEND_FAILED,
                          0};

void Stream::SendTogether(const std::vector<Packet>& packets) const {
  std::string bytes;
  for (const Packet& packet : packets) bytes += Encode(packet);
  link->SendBytes(bytes);
}

Stream StreamFixture::Start(const StreamKind& kind, Sink& sink, int login_id) {
  int id = 0;
  const int result = kind.start(login_id, sink, &id);
  // Throws because gtest's ASSERT macros cannot be used in a function that returns a value.
  if (result != PELLIX_OK) throw std::runtime_error("the start gave " + std::to_string(result));
  return {id, recorder_.Link(id), kind.data_id};
}

int StreamFixture::FailedStart(const StreamKind& kind, int login_id) {
  // A value no start is expected to write, so that even an id of 0 written by a failed start is
  // noticed.
  int id = kUntouched;
  const int result = kind.start(login_id, sink_, &id);
  EXPECT_EQ(id, kUntouched);
  return result;
}

int StreamFixture::LoginWithRights(const std::vector<std::string>& rights) {
  NvrMsg::AckMsg ack = LoginAck();
  ack.mutable_login_info()->mutable_right()->mutable_right_list()->Assign(rights.begin(),
                                                                          rights.end());
  // Must be set before the login, whose answer carries the rights.
  recorder_.Answer(REQ_CLIENT_LOGIN, ack);
  return Login("guest");
}

void StreamFixture::AwaitHandled(const Stream& stream) {
  // The heartbeat travels behind the earlier data on the same link, so its acknowledgement shows
  // that the library has got past that data.
  stream.link->Send(REQ_HEART_BEAT, 1);
  recorder_.Take(ACK_HEART_BEAT);
}

void StreamFixture::ExpectCommandLinkAsBefore() {
  ASSERT_EQ(GetNtp(login_id_).result, PELLIX_OK);
  EXPECT_EQ(recorder_.Received(REQ_GET_NETWORK_NTP).back().link_id,
            static_cast<uint32_t>(login_id_));
}

NvrMsg::LoginInfo Credentials() {
  NvrMsg::LoginInfo info;
  info.set_user_name(kUser);
  info.set_password(kPassword);
  info.set_login_key(kLoginKey);
  return info;
}

}  // namespace pellix::test
