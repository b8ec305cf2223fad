// No export sets the callback of these notifications, so only a test can.
#include <gmock/gmock.h>

#include "framework/harness/log_capture.h"
#include "framework/harness/worker_test.h"
#include "sdk/device/sdk_common_file_download_module.h"
#include "sdk/session/data_link_data.h"
#include "support/test_recorder.h"

namespace pellix::test {
namespace {

class DatabaseNotificationTest : public WorkerTest, public testing::WithParamInterface<int> {
 protected:
  DatabaseNotificationTest() { StartModules({&CSdkCommonFileDownloadModule::Instance()}); }

  const LinkRef data_ = CLinkDataObjectPool::Instance().Get(0x10005, {});
  const Link link_ = ConnectTcp();
};

INSTANTIATE_TEST_SUITE_P(, DatabaseNotificationTest, testing::Values(30120, 30123));

void PELLIX_CALL Note(int link_id, int result, const char* json, void* calls) {
  static_cast<std::vector<std::string>*>(calls)->push_back(std::to_string(link_id) + " " +
                                                           std::to_string(result) + " " + json);
}

TEST_P(DatabaseNotificationTest, NamesTheFileAndIgnoresABrokenNotification) {
  std::vector<std::string> calls;
  LinkCallbacks callbacks;
  callbacks.database = Note;
  callbacks.user_data = &calls;
  data_->gate().Set(callbacks);
  link_.connection->SetLinkData(data_);

  NvrMsg::AckMsg notification = Ack(7);
  notification.set_result_str("abc");
  link_.peer.Send({GetParam(), 0, 1, "\xFF"});
  link_.peer.Send({GetParam(), 0, 2, notification.SerializeAsString()});
  Settle(link_);
  EXPECT_THAT(calls, testing::ElementsAre(R"(65541 7 {"dir_type":1,"file_name":"abc"})"));
}

TEST_P(DatabaseNotificationTest, ClosesALinkThatHasNobodyToTell) {
  const LogCapture log;
  const Link bare = ConnectTcp();
  link_.connection->SetLinkData(data_);
  for (const Link& link : {bare, link_}) {
    link.peer.Send({GetParam(), 0, 1, Ack().SerializeAsString()});
    ASSERT_TRUE(RunUntil([&] { return link.peer.closed; }));
    EXPECT_EQ(log.Count("reason=114"), 1u);
  }
  EXPECT_EQ(log.Count("reason=115"), 1u);
}

}  // namespace
}  // namespace pellix::test
