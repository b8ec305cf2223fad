#include <cstdlib>

#include "loopback.h"

namespace pellix::platform {
namespace {

using MulticastTest = LoopbackTest;

TEST_F(MulticastTest, AMemberHearsItsGroup) {
  ASSERT_TRUE(std::getenv("PELLIX_TEST_NETNS")) << "run this through cmake/netns.sh";
  const Endpoint group = {ParseIpv4("224.0.0.53").value(), 8053};
  Socket member = Socket::OpenUdp();
  ASSERT_TRUE(member.Bind({0, group.port}) && member.JoinGroup(group.address));
  Socket sender = Socket::OpenUdp();
  ASSERT_TRUE(sender.SetMulticastTtl(1) && sender.SetMulticastLoop(true));

  EXPECT_EQ(sender.SendTo("x", 1, group).status, IoStatus::kOk);
  EXPECT_TRUE(BecomesReadable(member));
  EXPECT_TRUE(member.LeaveGroup(group.address));
  EXPECT_FALSE(member.LeaveGroup(group.address));
}

}  // namespace
}  // namespace pellix::platform
