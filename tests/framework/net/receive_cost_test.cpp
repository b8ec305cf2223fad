// A program of its own, because it replaces the allocator and has the linker wrap the clock.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "framework/harness/log_capture.h"
#include "framework/harness/worker_test.h"
#include "protocol/message_ids.h"

namespace {

int allocations = 0;
int clock_calls = 0;
// Allocations that may fail, and are this large or larger, do.
size_t refused_size = SIZE_MAX;

// Each replaced form of new ends here, so one counter covers them all.
[[gnu::noinline]] void* Allocate(size_t size) {
  ++allocations;
  return std::malloc(size);
}

}  // namespace

// Only this form obeys refused_size, because its callers expect a null pointer. A plain new is
// counted but not refused.
[[gnu::noinline]] void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return size < refused_size ? Allocate(size) : nullptr;
}
// The counterpart of the malloc in Allocate; the other forms of delete lead here too.
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* memory, size_t) noexcept { operator delete(memory); }
void operator delete[](void* memory) noexcept { operator delete(memory); }
void operator delete[](void* memory, size_t) noexcept { operator delete(memory); }

// With the linker's wrap option, calls to a symbol go to its __wrap_ name, and __real_ reaches the
// function itself. The symbol is the mangled pellix::platform::TickMs(), so a change to its name,
// namespace or parameters has to be repeated here and in the linker option.
extern "C" int64_t __real__ZN6pellix8platform6TickMsEv();
extern "C" int64_t __wrap__ZN6pellix8platform6TickMsEv() {
  ++clock_calls;
  return __real__ZN6pellix8platform6TickMsEv();
}

namespace pellix::test {
namespace {

using ReceiveCostTest = WorkerTest;

TEST_F(ReceiveCostTest, ATcpPacketCostsNoAllocationNoCopyAndNoClockCall) {
  const Link link = ConnectTcp();
  link.connection->SetAliveTimeout(kAliveTimeoutMs);
  int packets = 0;
  OpenModule module;
  std::string burst;
  for (const int msg_id : {int{DATA_PREVIEW_STREAM}, kTestMsg}) {
    module.HandleMsg(msg_id, [&](IConnection&, const CMsgPackage& package) {
      // The same address means that the package is a view of the receive buffer, whose bytes must
      // stay unconsumed until the handler returns.
      EXPECT_EQ(static_cast<const void*>(package.GetBytes().data()),
                link.connection->GetRecvBuffer().PeekData().data());
      ++packets;
      return 0;
    });
    for (const size_t size : {10, 1400, 20000, 300000}) {
      burst += Encode(Packet{msg_id, 0, 0, Pattern(size)});
    }
  }
  // Only the worker's share counts, not the peer's.
  const auto cost_of_bursts = [&](int bursts) {
    int cost = 0;
    packets = 0;
    for (int i = 0; i < bursts; ++i) link.peer.SendBytes(burst);
    // Two message ids in four sizes make 8 packets a burst.
    while (packets < 8 * bursts) {
      link.peer.Pump();
      allocations = clock_calls = 0;
      worker_.Tick(/*wait_ms=*/1);
      cost += allocations + clock_calls;
    }
    return cost;
  };
  // Connecting has already read the clock. Were the count still 0, the wrapper would not be linked
  // in, and the bounds below would say nothing about clock calls.
  EXPECT_GT(clock_calls, 0) << "the clock is not wrapped";
  EXPECT_GT(cost_of_bursts(1), 0) << "the buffer has to grow first";
  // A split of the stream that the first burst did not have can make it double once more.
  EXPECT_LE(cost_of_bursts(30), 1);
}

TEST_F(ReceiveCostTest, AReceiveBufferThatFindsNoMemoryToGrowClosesForThat) {
  const LogCapture log;
  const Link link = ConnectTcp();
  // The size of the first doubling. It is set after connecting, so that only the growth of the
  // buffer meets it.
  refused_size = 2 * CLineBuffer::kInitialCapacity;
  link.peer.SendBytes(Encode(Packet{kTestMsg, 0, 0, Pattern(1000000)}));
  const bool closed = RunUntil([&] { return link.peer.closed; });
  // Restored before the ASSERT, which leaves the test on failure and would pass the refusal on to
  // the next one.
  refused_size = SIZE_MAX;
  ASSERT_TRUE(closed);
  EXPECT_EQ(log.Count("socket closed: fd:"), 1u);
  EXPECT_EQ(log.Count(", reason=1, "), 1u) << "not the limit of its size";
}

}  // namespace
}  // namespace pellix::test
