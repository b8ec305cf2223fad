// Sockets on the loopback address, for the tests of the platform layer.
#pragma once

#include <gtest/gtest.h>

#include "platform/poller.h"
#include "platform/socket.h"
#include "support/wait.h"

namespace pellix::platform {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr int kDeadlineMs = static_cast<int>(test::kDeadline.count());

class LoopbackTest : public testing::Test {
 protected:
  LoopbackTest() { StartSockets(); }
  ~LoopbackTest() override { CleanUpSockets(); }

  static Socket Bound(Socket socket) {
    EXPECT_TRUE(socket.Bind({kLoopback, 0}));
    EXPECT_TRUE(socket.SetNonBlocking());
    return socket;
  }

  static Socket Listener() {
    Socket listener = Bound(Socket::OpenTcp());
    EXPECT_TRUE(listener.Listen(1));
    return listener;
  }

  static Endpoint AddressOf(const Socket& socket) { return socket.LocalEndpoint().value(); }

  static bool BecomesReadable(const Socket& socket) {
    PollEntry entry{socket.fd()};
    return PollOne(entry, kDeadlineMs) == 1 && entry.readable;
  }

  // Both ends are non-blocking.
  static std::pair<Socket, Socket> ConnectedPair() {
    Socket listener = Listener();
    Socket client = Socket::OpenTcp();
    EXPECT_EQ(client.Connect(AddressOf(listener)), ConnectStatus::kConnected);
    EXPECT_TRUE(BecomesReadable(listener));
    Socket server;
    Endpoint peer;
    EXPECT_EQ(listener.Accept(&server, &peer), IoStatus::kOk);
    EXPECT_EQ(peer.address, kLoopback);
    EXPECT_EQ(peer.port, AddressOf(client).port);
    EXPECT_TRUE(client.SetNonBlocking() && server.SetNonBlocking());
    return {std::move(client), std::move(server)};
  }
};

}  // namespace pellix::platform
