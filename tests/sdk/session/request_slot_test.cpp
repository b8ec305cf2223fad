#include <gmock/gmock.h>

#include <future>

#include "sdk/session/request_node_mgr.h"
#include "support/test_recorder.h"

namespace pellix::test {
namespace {

using testing::ElementsAre;

constexpr auto kLongWaitMs = static_cast<uint32_t>(kDeadline.count());

class RequestSlotTest : public testing::Test {
 protected:
  PendingRequest Request() {
    return {2, nullptr, &ack_, nullptr, [this](int result) { results_.push_back(result); }};
  }

  int Answer(uint32_t seq, std::string body) {
    const std::string bytes = Encode(Packet{3, 0, seq, std::move(body), "extension"});
    CMsgPackage package;
    size_t skipped = 0;
    package.Parse(bytes, &skipped);
    return slot_.OnAckRequest(package);
  }
  int Answer(uint32_t seq, int result) { return Answer(seq, Ack(result).SerializeAsString()); }

  CRequestNodeMgr slot_;
  NvrMsg::AckMsg ack_;
  std::vector<int> results_;
};

TEST_F(RequestSlotTest, OnlyItsOwnAnswerEndsAWaitAndTheFirstCompletionWins) {
  {
    ScopedRequest request(slot_, Request(), 7);
    auto waiting = std::async(std::launch::async, [&] { return request.Wait(kLongWaitMs); });
    EXPECT_EQ(Answer(6, 1), 6002);
    EXPECT_EQ(slot_.SetAckResult(8, 1), 6002);
    EXPECT_EQ(Answer(7, 5), 0);
    slot_.SetResult(2007);
    EXPECT_EQ(Answer(7, 9), 6002);
    EXPECT_EQ(waiting.get(), 5);
  }
  EXPECT_EQ(ack_.nresult(), 5);
  EXPECT_THAT(results_, ElementsAre(5));
}

TEST_F(RequestSlotTest, NothingOfAnEarlierRequestReachesItsCallerOrTheNextRequest) {
  EXPECT_EQ(ScopedRequest(slot_, Request(), 1).Wait(1), 6002);
  EXPECT_EQ(Answer(1, 5), 6002);
  { const ScopedRequest never_sent(slot_, Request(), 2); }
  EXPECT_EQ(Answer(2, 5), 6002);
  EXPECT_FALSE(ack_.has_nresult());
  slot_.SetResult(2007);

  ScopedRequest next(slot_, Request(), 3);
  EXPECT_EQ(Answer(3, 0), 0);
  EXPECT_EQ(next.Wait(0), 0);
  EXPECT_THAT(results_, ElementsAre(6002, 2001, 0));
}

TEST_F(RequestSlotTest, ARequestThatIsNotYetSentCanFailButNotBeAnswered) {
  ScopedRequest request(slot_, Request());
  EXPECT_EQ(Answer(0, 0), 6002);
  slot_.SetResult(2000);
  slot_.SetWaitRequest(1);
  EXPECT_EQ(Answer(1, 0), 6002);
  EXPECT_EQ(request.Wait(kLongWaitMs), 2000);
}

TEST_F(RequestSlotTest, AnAnswerThatDoesNotParseIsAFailureInTheHolderToo) {
  for (const std::string& body : {std::string(), Ack(0).SerializeAsString() + "\xFF"}) {
    ScopedRequest request(slot_, Request(), 1);
    EXPECT_EQ(Answer(1, body), 6001);
    EXPECT_EQ(request.Wait(0), 6001);
    EXPECT_EQ(ack_.nresult(), 6001);
  }
}

}  // namespace
}  // namespace pellix::test
