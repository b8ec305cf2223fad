// What the stream handlers tell the dispatcher of the packets that they can't use, which only the
// log would show.
#include <string>

#include "framework/harness/worker_test.h"
#include "framework/module/packet_dispatch.h"
#include "protocol/message_ids.h"
#include "sdk/session/data_link_data.h"
#include "sdk/streams/sdk_net_talk_module.h"
#include "sdk/streams/sdk_playback_module.h"
#include "sdk/streams/sdk_preview_module.h"
#include "support/test_recorder.h"

namespace pellix::test {
namespace {

void PELLIX_CALL IgnoreFrame(int, const void*, int, int, int, int, int, void*) {}

enum class LinkData { kNone, kAwaitingNothing, kEnded };

class StreamHandlerTest : public WorkerTest {
 protected:
  StreamHandlerTest() {
    StartModules({&CSdkPreviewModule::Instance(), &CSdkPlaybackModule::Instance(),
                  &CSdkNetTalkModule::Instance()});
  }
};

TEST_F(StreamHandlerTest, TellTheDispatcherWhatWasWrongWithAPacket) {
  const struct {
    int msg_id;
    LinkData link;
    int result;
  } cases[] = {
      {ACK_START_PREVIEW_STREAM, LinkData::kNone, 1},
      {ACK_START_PREVIEW_STREAM_NO_QORX_HEAD, LinkData::kNone, 1},
      {ACK_START_PLAYBACK_BY_FILE, LinkData::kNone, 1},
      {ACK_START_PLAYBACK_BY_TIME, LinkData::kNone, 1},
      {ACK_START_NET_TALK, LinkData::kNone, 1},
      {ACK_START_PREVIEW_STREAM, LinkData::kEnded, 2},
      {ACK_START_PREVIEW_STREAM, LinkData::kAwaitingNothing, 3},
      {ACK_START_PREVIEW_STREAM_NO_QORX_HEAD, LinkData::kAwaitingNothing, 2},
      {ACK_START_PLAYBACK_BY_FILE, LinkData::kAwaitingNothing, 3},
      {ACK_START_PLAYBACK_BY_TIME, LinkData::kAwaitingNothing, 2},
      {ACK_START_NET_TALK, LinkData::kAwaitingNothing, 3},
      {DATA_PREVIEW_STREAM, LinkData::kEnded, 2},
      {DATA_PREVIEW_STREAM_NO_QORX_HEAD, LinkData::kEnded, 3},
      {DATA_PLAYBACK_STREAM, LinkData::kEnded, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.msg_id << " on link " << static_cast<int>(c.link));
    const Link data = ConnectTcp();
    if (c.link != LinkData::kNone) {
      const LinkRef link = CLinkDataObjectPool::Instance().Get(0x10005, {});
      LinkCallbacks callbacks;
      callbacks.no_head = IgnoreFrame;
      link->gate().Set(callbacks);
      if (c.link == LinkData::kEnded) link->End();
      data.connection->SetLinkData(link);
    }
    const std::string bytes = Encode(Packet{c.msg_id, 0, 1, Ack().SerializeAsString()});
    CMsgPackage package;
    size_t skipped = 0;
    ASSERT_TRUE(package.Parse(bytes, &skipped));
    EXPECT_EQ(CPacketDispatch::Instance().OnDispatch(*data.connection, package), c.result);
  }
}

}  // namespace
}  // namespace pellix::test
