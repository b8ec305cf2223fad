// No export registers the database callback, so its handlers are driven through their module.

#include <string>
#include <tuple>
#include <vector>

#include "framework/harness/worker_test.h"
#include "protocol/message_ids.h"
#include "sdk/device/sdk_common_file_download_module.h"
#include "sdk/session/data_link_data.h"

namespace pellix::test {
namespace {

// The link id, the result and the text.
using Notices = std::vector<std::tuple<int, int, std::string>>;

void PELLIX_CALL OnNotice(int link_id, int result, const char* json, void* notices) {
  static_cast<Notices*>(notices)->emplace_back(link_id, result, json);
}

using DatabaseNoticeTest = WorkerTest;

TEST_F(DatabaseNoticeTest, TheCallbackGetsTheResultAndTheFile) {
  constexpr int kLinkId = 0x20001;
  StartModules({&CSdkCommonFileDownloadModule::Instance()});
  Notices notices;
  LinkCallbacks callbacks;
  callbacks.database = OnNotice;
  callbacks.user_data = &notices;
  const LinkRef data = CLinkDataObjectPool::Instance().Get(kLinkId, std::nullopt);
  data->gate().Set(callbacks);
  const Link link = ConnectTcp();
  link.connection->SetLinkData(data);

  const auto notice = [](int result, const char* file) {
    NvrMsg::AckMsg ack;
    ack.set_nresult(result);
    ack.set_result_str(file);
    return ack.SerializeAsString();
  };
  link.peer.Send({NOTIFY_EXPORT_DATABASE, kLinkId, 1, notice(0, "abc")});
  link.peer.Send({NOTIFY_EXPORT_DATABASE, kLinkId, 2, "\xFF"});
  link.peer.Send({NOTIFY_IMPORT_DATABASE, kLinkId, 3, notice(23, "def")});
  Settle(link);
  EXPECT_EQ(notices, (Notices{{kLinkId, 0, R"({"dir_type":1,"file_name":"abc"})"},
                              {kLinkId, 23, R"({"dir_type":1,"file_name":"def"})"}}));
}

}  // namespace
}  // namespace pellix::test
