/*
 * Checks when alarms from the test recorder reach the application's callback, and how the answers
 * to subscribe and unsubscribe requests change that. The fixture's callback writes each alarm as a
 * line of text into a list guarded by a mutex. Tests send alarms on a login's link and then
 * collect the list behind a further request on that link.
 */
#include <gmock/gmock.h>

#include "api/export_fixture.h"

namespace pellix::test {
namespace {

using testing::ElementsAre;

class AlarmTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    Pellix_ListenStart(OnAlarm, this);
  }
  void TearDown() override {
    // Goes before the base class's part, while the object that the callback writes to is still
    // whole.
    Pellix_ListenStop();
    ApiTest::TearDown();
  }

  static int PELLIX_CALL OnAlarm(unsigned cmd, unsigned type, unsigned channel, const char* ip,
                                 const char* info, void* user) {
    auto& test = *static_cast<AlarmTest*>(user);
    std::ostringstream text;
    // A null info becomes "(null)", which keeps it distinct from an empty one.
    text << cmd << ' ' << type << ' ' << channel << ' ' << ip << ' ' << (info ? info : "(null)");
    const std::lock_guard lock(test.mutex_);
    test.alarms_.push_back(text.str());
    return 0;
  }

  static void SendAlarm(const LinkPtr& link, const std::string& more = "") {
    link->Send(NOTIFY_ALARM_EVENT, 1,
               FromText<NvrMsg::NvrAlarmInfo>("cmd:1 type:2 chid:3 " + more));
  }
  // Waits until the library has handled all that was sent on the login's link.
  std::vector<std::string> TakeAlarms(int id) {
    EXPECT_EQ(GetNtp(id).result, PELLIX_OK);
    const std::lock_guard lock(mutex_);
    return std::exchange(alarms_, {});
  }
  // Sends a real alarm and empties the list. An alarm left over from before would count as well,
  // so take those first.
  bool IsSubscribed(int id) {
    SendAlarm(recorder_.Link(id));
    return !TakeAlarms(id).empty();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> alarms_;
};

TEST_F(AlarmTest, AnAlarmCarriesTheAddressOfItsLogin) {
  // The first one comes right behind the answer.
  recorder_.On(REQ_START_ALARM_LISTEN, [](const Request& request) {
    request.ReplyResult(0);
    SendAlarm(request.link);
  });
  ASSERT_EQ(Pellix_ListenStartOneNvr(login_id_), PELLIX_OK);
  ASSERT_THAT(TakeAlarms(login_id_), ElementsAre("1 2 3 127.0.0.1 (null)"));

  const LinkPtr link = recorder_.Link(login_id_);
  SendAlarm(link, R"(ip: "127.9.9.9" info: "door")");
  link->Send(NOTIFY_ALARM_EVENT, 1, "\xFF");
  link->Send(NOTIFY_ALARM_EVENT, 1);
  SendAlarm(link, R"(info: "")");
  EXPECT_THAT(TakeAlarms(login_id_), ElementsAre("1 2 3 127.0.0.1 door", "1 2 3 127.0.0.1 "));
}

TEST_F(AlarmTest, AlarmsNeedTheirLoginsSubscriptionAndTheCallback) {
  EXPECT_FALSE(IsSubscribed(login_id_));
  ASSERT_EQ(Pellix_ListenStartOneNvr(login_id_), PELLIX_OK);
  EXPECT_TRUE(IsSubscribed(login_id_));
  EXPECT_FALSE(IsSubscribed(Login("operator")));

  Pellix_ListenStop();
  // Only the callback is gone. The login stays subscribed, so setting the callback again is
  // enough.
  EXPECT_FALSE(IsSubscribed(login_id_));
  Pellix_ListenStart(OnAlarm, this);
  EXPECT_TRUE(IsSubscribed(login_id_));

  ASSERT_EQ(Pellix_ListenStopOneNvr(login_id_), PELLIX_OK);
  EXPECT_FALSE(IsSubscribed(login_id_));

  ASSERT_EQ(Pellix_ListenStartOneNvr(login_id_), PELLIX_OK);
  Pellix_Logout(login_id_);
  // The new login starts without the subscription of the old one.
  EXPECT_FALSE(IsSubscribed(Login()));
}

TEST_F(AlarmTest, ARefusalChangesNothingAndAnyOtherAnswerIsSuccess) {
  const struct {
    int(PELLIX_CALL* call)(int);
    int msg_id;
    bool subscribes;
  } kSteps[] = {{Pellix_ListenStartOneNvr, REQ_START_ALARM_LISTEN, true},
                {Pellix_ListenStopOneNvr, REQ_STOP_ALARM_LISTEN, false}};
  for (const std::string answer : {"", "\xFF"}) {
    for (const auto& step : kSteps) {
      recorder_.Refuse(step.msg_id, kRefusal);
      EXPECT_EQ(step.call(login_id_), kRefusal);
      // A refusal leaves the opposite state: not yet subscribed after the first step, still
      // subscribed after the second. The order of the steps matters, and the second leaves the
      // login ready for the next answer.
      EXPECT_NE(IsSubscribed(login_id_), step.subscribes);

      // `answer` is captured by copy, as the handler stays with the recorder after the loop's
      // string is gone.
      recorder_.On(step.msg_id, [answer](const Request& request) { request.ReplyBytes(answer); });
      EXPECT_EQ(step.call(login_id_), PELLIX_OK);
      EXPECT_EQ(IsSubscribed(login_id_), step.subscribes);
    }
  }
}

TEST_F(AlarmTest, ALateAnswerStillSubscribes) {
  recorder_.Ignore(REQ_START_ALARM_LISTEN);
  {
    // Confined to this block, so the check below runs with the normal timeout.
    const ShortTimeout short_timeout;
    EXPECT_EQ(Pellix_ListenStartOneNvr(login_id_), PELLIX_ERR_WAIT_TIMEOUT);
  }
  recorder_.Take(REQ_START_ALARM_LISTEN).ReplyResult(0);
  EXPECT_TRUE(IsSubscribed(login_id_));
}

}  // namespace
}  // namespace pellix::test
