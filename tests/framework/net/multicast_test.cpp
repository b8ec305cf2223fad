// Runs in a network namespace of its own.
#include <gmock/gmock.h>

#include <cstdlib>

#include "framework/harness/worker_test.h"
#include "framework/net/udp_socket_handler.h"

namespace pellix::test {
namespace {

using MulticastTest = WorkerTest;

// The recorder joins the group to hear what the handler sends, while the stranger sends to the
// handler's port directly. The strings it sends are no valid packets, so they can only arrive if
// nothing parses them.
TEST_F(MulticastTest, SendsToTheGroupAndHandsOnEveryDatagramAsItIs) {
  ASSERT_TRUE(std::getenv("PELLIX_TEST_NETNS")) << "multicast must not reach a real network";
  platform::Socket recorder = platform::Socket::OpenUdp();
  // Non-blocking, because RunUntil below asks again and again and must get the control back when
  // nothing has arrived.
  ASSERT_TRUE(recorder.Bind({0, 8053}) && recorder.JoinGroup(*platform::ParseIpv4("224.0.0.53")) &&
              recorder.SetNonBlocking());

  std::vector<std::string> heard;
  OpenModule module;
  module.HandleEvent(EVENT_BROADCAST_DATA, [&](const Event& event) {
    // Pointer and length together keep the zero bytes that the header of the truncated packet
    // contains.
    heard.emplace_back(static_cast<const char*>(event.object), event.value);
    return 0;
  });
  using Handler = CUdpBroadcastHandler;
  int status = 0;
  const auto search =
      Handler::Instance().DoConnect(Handler::kGroupPort, Handler::kGroup, 0, &status, &worker_);
  ASSERT_TRUE(search);
  worker_.AddToReactor(*search);

  // A header of 20 bytes and two of the four bytes of the body.
  const std::string truncated = Encode(Packet{kTestMsg, 0, 0, "body"}).substr(0, 22);
  Peer stranger("127.0.0.2", 8054);
  for (const std::string& datagram : {std::string(), truncated, std::string("x")}) {
    stranger.SendBytes(datagram);
  }
  // The empty datagram goes out first, so an event for it would show up as the first entry.
  ASSERT_TRUE(RunUntil([&] { return heard.size() == 2; }));
  EXPECT_THAT(heard, testing::ElementsAre(truncated, "x"));

  EXPECT_EQ(Handler::DoSend(*search, "who", 5), 3);
  char bytes[16];
  EXPECT_TRUE(
      RunUntil([&] { return recorder.ReceiveFrom(bytes, sizeof bytes, nullptr).bytes == 3; }));

  search->CloseConnection(CloseMode::kForce, CLOSE_REASON_SEARCH_STOP);
  worker_.Tick();
  EXPECT_EQ(events_[EVENT_CONNECTION_CLOSE].at(0).value, 0) << "it has left the group";
}

}  // namespace
}  // namespace pellix::test
