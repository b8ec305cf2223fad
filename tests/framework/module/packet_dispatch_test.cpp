#include "framework/module/packet_dispatch.h"

#include <gmock/gmock.h>

#include <stdexcept>

#include "framework/harness/log_capture.h"
#include "framework/harness/worker_test.h"
#include "framework/module/module_manager.h"
#include "platform/clock.h"
#include "protocol/message_ids.h"

namespace pellix::test {
namespace {

using testing::ElementsAre;

constexpr int kEvent = 200;
constexpr int kService = 201;

// A handler of any kind.
auto Returns(int result) {
  return [result](auto&&...) { return result; };
}
constexpr auto kThrows = [](auto&&...) -> int { throw std::runtime_error("thrown"); };

class DispatchTest : public WorkerTest {
 protected:
  int Dispatch(int msg_id) {
    const std::string bytes = Encode(Packet{msg_id});
    CMsgPackage package;
    size_t skipped = 0;
    package.Parse(bytes, &skipped);
    return dispatch_.OnDispatch(*link_.connection, package);
  }

  CPacketDispatch& dispatch_ = CPacketDispatch::Instance();
  const Link link_ = ConnectTcp();
  OpenModule first_;
  OpenModule second_;
  LogCapture log_;
};

TEST_F(DispatchTest, AMessageGoesToItsFirstModuleElseToTheCatchAll) {
  first_.HandleMsg(kTestMsg, Returns(1));
  second_.HandleMsg(kTestMsg, Returns(2));
  EXPECT_EQ(Dispatch(kTestMsg), 1);
  EXPECT_TRUE(delivered_.empty());

  EXPECT_EQ(Dispatch(77), 0);
  EXPECT_EQ(delivered_.at(0).msg_id, 77);

  dispatch_.Clear();
  EXPECT_EQ(Dispatch(77), -1);
  EXPECT_EQ(log_.Count(" error:unknown module to msg id:77\r\n"), 1u);
}

TEST_F(DispatchTest, OnlyForegroundMessagesMoveAnArmedDeadlineOrAreLogged) {
  first_.HandleMsg(kTestMsg, kThrows);
  Dispatch(77);
  EXPECT_EQ(link_.connection->GetAliveDeadline(), 0);

  link_.connection->SetAliveTimeout(5);
  for (const int msg_id : {10, 11, 24, 20004, 20112, 20156, 20157}) Dispatch(msg_id);
  EXPECT_EQ(link_.connection->GetAliveDeadline(), worker_.GetCurTime() + 5);
  EXPECT_EQ(log_.Count("<CPacketDispatch::OnDispatch("), 1u);

  EXPECT_EQ(Dispatch(kTestMsg), -1);
  EXPECT_EQ(link_.connection->GetAliveDeadline(), worker_.GetCurTime() + 120000);
  EXPECT_EQ(log_.Count(" error:exec msg 30100 excepted"), 1u);
}

TEST_F(DispatchTest, AnEventReachesEveryModuleAndIsHandledIfAnyOfThemSaysSo) {
  const Event event{7, nullptr, 0x20003};
  EXPECT_EQ(dispatch_.OnEvent(kEvent, event), 1);

  first_.HandleEvent(kEvent, kThrows);
  second_.HandleEvent(kEvent, Returns(-1));
  EXPECT_EQ(dispatch_.OnEvent(kEvent, event), 2);
  EXPECT_EQ(log_.Count(" fatal:error: exec event 200 excepted fd=7, nData=131075"), 1u);
  EXPECT_EQ(log_.Count("ms, fd=7, nData=2 3"), 1u);

  int calls = 0;
  first_.HandleEvent(kEvent, [&](const Event&) { return calls++; });
  EXPECT_EQ(dispatch_.OnEvent(kEvent, event), 0);
  EXPECT_EQ(calls, 2) << "it has registered twice";
}

TEST_F(DispatchTest, AServiceGetsWholePointersAndCannotThrow) {
  EXPECT_EQ(dispatch_.GetService(kService, 0, 0, 0), -1);

  first_.HandleService(kService, [](intptr_t a, intptr_t b, intptr_t c) {
    return *reinterpret_cast<int*>(a) + static_cast<int>(b - c);
  });
  second_.HandleService(kService, Returns(2));
  int value = 40;
  EXPECT_EQ(dispatch_.GetService(kService, reinterpret_cast<intptr_t>(&value), 5, 3), 42);

  first_.HandleService(kService, kThrows);
  EXPECT_EQ(dispatch_.GetService(kService, 0, 0, 0), -1);
  EXPECT_EQ(second_.GetService(kService + 1, 0, 0, 0), -1);
}

TEST_F(DispatchTest, AnObjectEventHandlerMayUnregisterAndTheOthersStillRun) {
  std::vector<int> served;
  first_.HandleObjectEvent(kEvent, [&](const Event& event) -> int {
    worker_.UnregisterObjectEvent(event.fd, kEvent);
    throw std::runtime_error("thrown");
  });
  second_.HandleObjectEvent(kEvent, [&](const Event& event) {
    served.push_back(event.fd);
    return 0;
  });
  worker_.RegisterObjectEvent(5, kEvent, first_);
  for (const int fd : {5, 6, 7}) worker_.RegisterObjectEvent(fd, kEvent, second_);
  worker_.RemoveObjectEvents(7);

  for (const int fd : {5, 5, 6, 6, 7, 8}) worker_.OnObjectEvent(kEvent, {fd});
  worker_.OnObjectEvent(kEvent + 1, {6});
  EXPECT_THAT(served, ElementsAre(5, 6, 6));
  EXPECT_EQ(log_.Count(" error:exec object event 5 200 excepted"), 1u);
}

class StepModule : public CBaseModule {
 public:
  StepModule(const char* name, int result, std::string& steps)
      : CBaseModule(name), result_(result), steps_(steps) {
    CModuleManager::Instance().Register(*this);
  }

 private:
  int Note(const char* step) {
    steps_ += std::string(step) + GetName() + " ";
    return result_;
  }
  int Init() override { return Note("init"); }
  int AfterInit() override { return Note("after"); }
  void UnInit() override { Note("end"); }
  int Execute(IDataManager&, int64_t) override {
    if (result_ != 0) platform::AdvanceClock(101);
    return Note("tick");
  }

  const int result_;
  std::string& steps_;
};

TEST_F(DispatchTest, StartUpStopsAtAFailingModuleButTicksAndShutDownDoNot) {
  CModuleManager& manager = CModuleManager::Instance();
  EXPECT_EQ(manager.Init(), -1);
  EXPECT_EQ(manager.AfterInit(), 0);

  std::string steps;
  StepModule a("A", 0, steps), b("B", 5, steps), c("C", 0, steps);
  EXPECT_EQ(manager.Init(), 5);
  EXPECT_EQ(manager.AfterInit(), 5);
  manager.Execute(worker_, 1234);
  EXPECT_EQ(worker_.GetCurTime(), 1234);
  manager.UnInit();
  manager.Execute(worker_, 1235);

  EXPECT_EQ(steps, "initA initB afterA afterB tickA tickB tickC endA endB endC ");
  EXPECT_EQ(log_.Count(" error:Init ret 5 B"), 1u);
  EXPECT_EQ(log_.Count(" error:module B exec cost="), 1u);
}

}  // namespace
}  // namespace pellix::test
