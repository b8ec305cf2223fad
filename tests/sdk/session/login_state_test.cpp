#include "sdk/session/login_state.h"

#include "framework/harness/worker_test.h"

namespace pellix::test {
namespace {

using LoginStateTest = WorkerTest;

std::string Take(LoginState& state) {
  const SmallFile file = state.TakeSmallFile();
  return file.data ? std::string(static_cast<const char*>(file.data.get()), file.size) : "none";
}

TEST_F(LoginStateTest, AFileIsTakenOnceAndALateOneIsRefusedUntilTheNextDownload) {
  LoginState state;
  EXPECT_TRUE(state.StoreSmallFile("first"));
  EXPECT_TRUE(state.StoreSmallFile("second"));
  EXPECT_EQ(Take(state), "second");
  EXPECT_FALSE(state.StoreSmallFile("late"));
  EXPECT_EQ(Take(state), "none");

  for (const size_t size : {0, 0xA00000, 0xA00001}) {
    state.ClearSmallFile();
    EXPECT_TRUE(state.StoreSmallFile("earlier"));
    EXPECT_EQ(state.StoreSmallFile(std::string(size, 'x')), size == 0xA00000);
    EXPECT_EQ(state.TakeSmallFile().size, size == 0xA00000 ? size : 0);
  }
}

TEST_F(LoginStateTest, AStateOutlivesItsRemovalForWhoeverHoldsIt) {
  LoginStateRegistry& registry = LoginStateRegistry::Instance();
  const auto state = registry.GetOrCreate(5);
  EXPECT_EQ(registry.GetOrCreate(5), state);
  state->StoreSmallFile("kept");

  EXPECT_TRUE(registry.Remove(5));
  EXPECT_FALSE(registry.Remove(5));
  EXPECT_EQ(Take(*registry.GetOrCreate(5)), "none");
  EXPECT_EQ(Take(*state), "kept");
}

TEST_F(LoginStateTest, AStaleIdLeavesNoStateBehind) {
  EXPECT_TRUE(StateOf(5));
  EXPECT_FALSE(LoginStateRegistry::Instance().Find(5));
}

}  // namespace
}  // namespace pellix::test
