#include "platform/socket.h"

#include <string>

#include "loopback.h"

namespace pellix::platform {
namespace {

using SocketTest = LoopbackTest;

TEST_F(SocketTest, ParsesOnlyDottedAddresses) {
  EXPECT_EQ(ParseIpv4("127.1.2.3"), 0x7F010203u);
  EXPECT_EQ(ParseIpv4("127.1"), kLoopback);
  for (const char* text : {"", " ", "localhost", "127.0.0.256", "127.0.0.1.1"}) {
    EXPECT_FALSE(ParseIpv4(text)) << text;
  }
  EXPECT_FALSE(ParseIpv4(std::string("127.0.0.1") + '\0' + "x"));
}

TEST_F(SocketTest, StreamCarriesBytesAndThenItsEnd) {
  auto [client, server] = ConnectedPair();
  char data[8];
  EXPECT_EQ(server.Receive(data, sizeof data).status, IoStatus::kWouldBlock);

  EXPECT_EQ(client.Send("abc", 3).bytes, 3u);
  client.ShutdownBoth();
  ASSERT_TRUE(BecomesReadable(server));
  EXPECT_EQ(std::string(data, server.Receive(data, sizeof data).bytes), "abc");
  ASSERT_TRUE(BecomesReadable(server));
  const IoResult end = server.Receive(data, sizeof data);
  EXPECT_EQ(end.status, IoStatus::kOk);
  EXPECT_EQ(end.bytes, 0u);
}

TEST_F(SocketTest, SendBlocksWhenFullAndFailsWithoutASignalWhenThePeerIsGone) {
  auto pair = ConnectedPair();
  const std::string block(1 << 20, 'x');
  const auto send = [&] { return pair.first.Send(block.data(), block.size()).status; };
  ASSERT_TRUE(test::WaitUntil([&] { return send() == IoStatus::kWouldBlock; }));

  pair.second = Socket();
  ASSERT_TRUE(test::WaitUntil([&] { return send() == IoStatus::kFailed; }));
  EXPECT_EQ(send(), IoStatus::kFailed);  // The one that would raise SIGPIPE.

  const int error = LastSocketError();
  pair.first = Socket();
  EXPECT_NE(error, 0);
  EXPECT_EQ(LastSocketError(), error);
}

TEST_F(SocketTest, ReuseDoesNotTakeAListeningPort) {
  Socket listener = Socket::OpenTcp();
  ASSERT_TRUE(listener.SetReuseAddress() && listener.Bind({kLoopback, 0}) && listener.Listen(1));
  Socket thief = Socket::OpenTcp();
  ASSERT_TRUE(thief.SetReuseAddress());
  EXPECT_FALSE(thief.Bind(AddressOf(listener)));

  Socket accepted;
  ASSERT_TRUE(listener.SetNonBlocking());
  EXPECT_EQ(listener.Accept(&accepted, nullptr), IoStatus::kWouldBlock);
}

TEST_F(SocketTest, OversizedEmptyAndBouncedDatagramsLeaveTheSocketUsable) {
  Socket receiver = Bound(Socket::OpenUdp());
  Socket sender = Bound(Socket::OpenUdp());
  // A connected socket bounces strangers' datagrams, and keeps other tests off its port.
  Socket deaf = Bound(Socket::OpenUdp());
  ASSERT_EQ(deaf.Connect(AddressOf(sender)), ConnectStatus::kConnected);
  receiver.SendTo("?", 1, AddressOf(deaf));

  const struct {
    std::string sent;
    IoStatus status;
    size_t bytes;
  } cases[] = {
      {"12345", IoStatus::kDatagramLost, 0}, {"", IoStatus::kOk, 0}, {"1234", IoStatus::kOk, 4}};
  Endpoint from;
  for (const auto& c : cases) {
    ASSERT_EQ(sender.SendTo(c.sent.data(), c.sent.size(), AddressOf(receiver)).status,
              IoStatus::kOk);
    char data[4];
    IoResult result;
    ASSERT_TRUE(test::WaitUntil([&] {
      result = receiver.ReceiveFrom(data, sizeof data, &from);
      return result.status != IoStatus::kWouldBlock;
    }));
    EXPECT_EQ(result.status, c.status) << c.sent;
    EXPECT_EQ(result.bytes, c.bytes) << c.sent;
  }
  EXPECT_EQ(from.port, AddressOf(sender).port);
}

}  // namespace
}  // namespace pellix::platform
