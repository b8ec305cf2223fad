// Logins, their ends and their extra command links.

#include <future>

#include "support/api_test.h"

namespace pellix::test {
namespace {

constexpr int kUntouched = -77;
constexpr int kFirstLink = 1 << 16;

class LoginTest : public ApiTest {
 protected:
  // The result of a login that must not yield an id.
  static int FailedLogin(const std::string& json) {
    int id = kUntouched;
    const int result = Pellix_Login(json.c_str(), &id, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(id, kUntouched);
    return result;
  }

  int NewLink() {
    int link_id = 0;
    EXPECT_EQ(Pellix_NewDataLink(login_id_, &link_id), PELLIX_OK);
    return link_id;
  }
};

TEST_F(LoginTest, ASessionOnTheWire) {
  EXPECT_EQ(GetNtp(login_id_), Ok(kInitialNtpJson));
  EXPECT_EQ(Pellix_SetNvrNtpConfig(login_id_, R"({"port":300,"ntp_server":"a"})"), PELLIX_OK);
  EXPECT_EQ(Pellix_Logout(login_id_), PELLIX_OK);
  ASSERT_TRUE(recorder_.Link(login_id_)->WaitClosed());

  NvrMsg::ReqClientLogin login;
  login.mutable_user_info()->set_user_name(kUser);
  login.mutable_user_info()->set_password(kPassword);
  login.set_strnvrip(recorder_.ip());
  login.set_nnvrport(recorder_.port());
  login.set_nclientversion(0x01000000);
  const uint32_t id = login_id_;
  const std::string expected =
      Encode({2, id, 1, login.SerializeAsString()}) + Encode({10170, id, 2}) +
      Encode({10174, id, 3, "\x18\xAC\x02\x22\x01\x61"}) + Encode({8, id, 4});
  std::string sent;
  for (const Request& request : recorder_.Received()) sent += Encode(request);
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(GetNtp(login_id_).result, PELLIX_ERR_NO_CONNECTION);
  EXPECT_EQ(statuses(), Statuses{});
}

TEST_F(LoginTest, TheCallerCannotChooseTheClientVersion) {
  Pellix_Logout(login_id_);
  const std::string json = recorder_.LoginJson().insert(1, R"("nClientVersion":5,)");
  recorder_.Refuse(REQ_CLIENT_LOGIN, kRefusal);
  FailedLogin(json);
  const Request login = recorder_.Received(REQ_CLIENT_LOGIN).back();
  EXPECT_EQ(login.As<NvrMsg::ReqClientLogin>().nclientversion(), 0x01000000u);
}

TEST_F(LoginTest, GivesRightsAndCapabilitiesAndToleratesAShortBuffer) {
  NvrMsg::AckMsg ack = LoginAck();
  ack.mutable_login_info()->mutable_right()->Clear();
  ack.mutable_login_info()->mutable_right()->add_right_list("101");
  recorder_.Answer(REQ_CLIENT_LOGIN, ack);
  const std::string rights_json = R"({"right_list":["101"]})";
  const std::string json = recorder_.LoginJson();

  char rights[64] = "untouched";
  char capabilities[2048] = "";
  unsigned rights_size = rights_json.size();
  unsigned capabilities_size = sizeof capabilities;
  int id = 0;
  ASSERT_EQ(Pellix_Login(json.c_str(), &id, rights, &rights_size, capabilities, &capabilities_size),
            PELLIX_OK);
  EXPECT_EQ(rights_size, rights_json.size() + 1);
  EXPECT_STREQ(rights, "untouched");
  EXPECT_EQ(std::string(capabilities).size(), capabilities_size);
  EXPECT_EQ(std::string(capabilities).find(R"({"dev_cap":{"video_chns":16,)"), 0u);

  const unsigned capabilities_length = capabilities_size;
  ASSERT_EQ(Pellix_Login(json.c_str(), &id, rights, &rights_size, nullptr, &capabilities_size),
            PELLIX_OK);
  EXPECT_EQ(rights, rights_json);
  EXPECT_EQ(rights_size, rights_json.size());
  EXPECT_EQ(capabilities_size, capabilities_length + 1);

  recorder_.Answer(REQ_CLIENT_LOGIN, Ack());
  ASSERT_EQ(Pellix_Login(json.c_str(), &id, rights, &rights_size, nullptr, nullptr), PELLIX_OK);
  EXPECT_STREQ(rights, "{}");
  Pellix_Logout(id);
}

TEST_F(LoginTest, FailsBeforeARecorderIsReached) {
  int id = 0;
  EXPECT_EQ(Pellix_Login(nullptr, &id, nullptr, nullptr, nullptr, nullptr), PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(Pellix_Login("{}", nullptr, nullptr, nullptr, nullptr, nullptr),
            PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(FailedLogin("{"), PELLIX_ERR_JSON_CONVERT);
  EXPECT_EQ(FailedLogin(R"({"strNvrIp":"127.0.0.1","nNvrPort":1})"), PELLIX_ERR_JSON_CONVERT);
  EXPECT_EQ(FailedLogin(LoginJson("no address", recorder_.port())), PELLIX_ERR_DO_CONNECT_FAILED);

  const TestSocket refusing(TestSocket::Kind::kTcp, recorder_.ip());
  EXPECT_EQ(FailedLogin(LoginJson(recorder_.ip(), refusing.port())), PELLIX_ERR_LINK_CLOSED);
  EXPECT_EQ(statuses(), Statuses{});
}

TEST_F(LoginTest, AFailedLoginGivesItsCauseAndClosesItsLink) {
  const std::pair<int, TestRecorder::Handler> kCases[] = {
      {kRefusal, [](const Request& login) { login.ReplyResult(kRefusal); }},
      {kRefusal,
       [](const Request& login) { login.link->Send(ACK_MSG_RESULT, login.seq, Ack(kRefusal)); }},
      {PELLIX_ERR_PARSE_FAILED, [](const Request& login) { login.ReplyBytes("\xFF"); }},
      {PELLIX_ERR_LINK_CLOSED, [](const Request& login) { login.link->HangUp(); }},
  };
  recorder_.Take(REQ_CLIENT_LOGIN);
  for (const auto& [result, handler] : kCases) {
    recorder_.On(REQ_CLIENT_LOGIN, handler);
    EXPECT_EQ(FailedLogin(recorder_.LoginJson("guest")), result);
    const LinkPtr link = recorder_.Take(REQ_CLIENT_LOGIN).link;
    EXPECT_TRUE(link->WaitClosed());
    EXPECT_EQ(GetNtp(link->id()).result, PELLIX_ERR_NO_CONNECTION);
  }
  {
    recorder_.Ignore(REQ_CLIENT_LOGIN);
    const ShortTimeout short_timeout;
    EXPECT_EQ(FailedLogin(recorder_.LoginJson("guest")), PELLIX_ERR_WAIT_TIMEOUT);
    EXPECT_TRUE(WaitUntil([&] { return recorder_.OpenLinks().size() == 1; }));
  }
  EXPECT_EQ(GetNtp(login_id_).result, PELLIX_OK);
  EXPECT_EQ(statuses(), Statuses{});
}

TEST_F(LoginTest, ASecondLoginOfTheSameUserReplacesTheFirst) {
  const int guest = Login("guest");
  const int extra_link = NewLink();
  const int second = Login();
  EXPECT_NE(second, login_id_);
  EXPECT_TRUE(recorder_.Link(login_id_)->WaitClosed());
  EXPECT_TRUE(recorder_.Link(extra_link)->WaitClosed());
  EXPECT_TRUE(WaitForStatus(PELLIX_STATUS_NVR_DISCONNECTED, login_id_));
  EXPECT_EQ(GetNtp(login_id_).result, PELLIX_ERR_NO_CONNECTION);

  EXPECT_EQ(Pellix_Logout(login_id_), PELLIX_OK);
  EXPECT_EQ(GetNtp(second).result, PELLIX_OK);
  EXPECT_EQ(GetNtp(guest).result, PELLIX_OK);
  EXPECT_EQ(statuses().size(), 1u);
}

TEST_F(LoginTest, ConcurrentLoginsOfOneUserLeaveOneSession) {
  std::vector<std::future<int>> logins;
  for (int i = 0; i < 8; ++i) {
    logins.push_back(std::async(std::launch::async, [&] {
      int id = 0;
      Pellix_Login(recorder_.LoginJson().c_str(), &id, nullptr, nullptr, nullptr, nullptr);
      return id;
    }));
  }
  for (auto& login : logins) login.wait();
  int working = 0;
  for (auto& login : logins) {
    const int id = login.get();
    working += GetNtp(id).result == PELLIX_OK;
    Pellix_Logout(id);
  }
  EXPECT_EQ(working, 1);
  EXPECT_TRUE(WaitUntil([&] { return recorder_.OpenLinks().empty(); }));
}

TEST_F(LoginTest, ALostLinkFailsTheWaitingRequestAndIsReportedOnce) {
  const int extra_link = NewLink();
  recorder_.HangUpOn(REQ_GET_NETWORK_NTP);
  EXPECT_EQ(GetNtp(login_id_).result, PELLIX_ERR_LINK_CLOSED);
  ASSERT_TRUE(WaitForStatus(PELLIX_STATUS_NVR_DISCONNECTED, login_id_));
  EXPECT_TRUE(recorder_.Link(extra_link)->WaitClosed());
  EXPECT_EQ(GetNtp(login_id_).result, PELLIX_ERR_NO_CONNECTION);

  EXPECT_EQ(Pellix_Logout(login_id_), PELLIX_OK);
  recorder_.Restore(REQ_GET_NETWORK_NTP);
  EXPECT_EQ(GetNtp(Login()).result, PELLIX_OK);
  EXPECT_EQ(statuses().size(), 1u);
}

TEST_F(LoginTest, TheStatusCallbackMayLogOutAndLogInAgain) {
  struct Reconnect {
    std::string json;
    std::promise<int> new_id;
  } reconnect{recorder_.LoginJson(), {}};
  const auto on_status = [](int, int lost_id, int, void* user) {
    auto& context = *static_cast<Reconnect*>(user);
    int id = 0;
    EXPECT_EQ(Pellix_Logout(lost_id), PELLIX_OK);
    EXPECT_EQ(Pellix_Login(context.json.c_str(), &id, nullptr, nullptr, nullptr, nullptr), 0);
    std::promise<int>(std::move(context.new_id)).set_value(id);
  };
  std::future<int> new_id = reconnect.new_id.get_future();
  Pellix_ExceptionCallBack(0, 0, 0, on_status, &reconnect);
  recorder_.Link(login_id_)->HangUp();

  const int id = new_id.get();
  Pellix_ExceptionCallBack(0, 0, 0, nullptr, nullptr);
  EXPECT_EQ(GetNtp(id).result, PELLIX_OK);
  Pellix_Logout(id);
}

TEST_F(LoginTest, RepeatedAndMisaimedLogoutsHarmNothing) {
  const int guest = Login("guest");
  const int extra_link = NewLink();
  for (const int id : {0, -1, 54321, extra_link}) EXPECT_EQ(Pellix_Logout(id), PELLIX_OK);
  EXPECT_EQ(GetNtp(login_id_).result, PELLIX_OK);
  EXPECT_EQ(GetNtp(extra_link).result, PELLIX_OK);

  recorder_.Ignore(REQ_CLIENT_LOGOUT);
  std::vector<std::future<int>> logouts;
  for (int i = 0; i < 8; ++i) {
    logouts.push_back(std::async(std::launch::async, Pellix_Logout, login_id_));
  }
  for (auto& logout : logouts) EXPECT_EQ(logout.get(), PELLIX_OK);
  EXPECT_TRUE(recorder_.Link(login_id_)->WaitClosed());
  EXPECT_TRUE(recorder_.Link(extra_link)->WaitClosed());
  EXPECT_EQ(recorder_.Received(REQ_CLIENT_LOGOUT).size(), 1u);
  EXPECT_EQ(GetNtp(guest).result, PELLIX_OK);
  EXPECT_EQ(statuses(), Statuses{});
}

TEST_F(LoginTest, AnExtraLinkLogsInAgainAndCarriesItsOwnRequests) {
  const int link_id = NewLink();
  EXPECT_EQ(link_id, kFirstLink | login_id_);
  const Request first = recorder_.Take(REQ_CLIENT_LOGIN);
  const Request second = recorder_.Take(REQ_CLIENT_LOGIN);
  EXPECT_EQ(Encode(second), Encode({2, static_cast<uint32_t>(link_id), 1, first.body}));

  EXPECT_EQ(GetNtp(link_id), Ok(kInitialNtpJson));
  const Request get = recorder_.Take(REQ_GET_NETWORK_NTP);
  EXPECT_EQ(get.link, second.link);
  EXPECT_EQ(get.seq, 2u);

  EXPECT_EQ(Pellix_FreeDataLink(link_id), PELLIX_OK);
  EXPECT_TRUE(second.link->WaitClosed());
  EXPECT_EQ(GetNtp(link_id).result, PELLIX_ERR_NO_CONNECTION);
  EXPECT_EQ(Pellix_FreeDataLink(link_id), PELLIX_OK);
  EXPECT_EQ(NewLink(), 2 * kFirstLink | login_id_);
}

TEST_F(LoginTest, AnExtraLinkFailsWithoutHarmToItsLogin) {
  const int lost = NewLink();
  recorder_.Link(lost)->HangUp();
  EXPECT_TRUE(WaitUntil([&] { return GetNtp(lost).result == PELLIX_ERR_NO_CONNECTION; }));

  int link_id = kUntouched;
  EXPECT_EQ(Pellix_NewDataLink(0, &link_id), PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(Pellix_NewDataLink(login_id_, nullptr), PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(Pellix_NewDataLink(login_id_ + 1, &link_id), PELLIX_ERR_NO_CONNECTION);
  recorder_.Refuse(REQ_CLIENT_LOGIN, kRefusal);
  EXPECT_EQ(Pellix_NewDataLink(login_id_, &link_id), kRefusal);
  EXPECT_EQ(link_id, kUntouched);
  EXPECT_TRUE(recorder_.Received(REQ_CLIENT_LOGIN).back().link->WaitClosed());

  EXPECT_EQ(GetNtp(login_id_).result, PELLIX_OK);
  EXPECT_EQ(statuses(), Statuses{});
}

}  // namespace
}  // namespace pellix::test
