#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/singleton.h"
#include "support/wait.h"

namespace pellix {
namespace {

constexpr int kThreads = 8;
std::atomic<int> arrived = 0;
std::atomic<int> constructed = 0;

struct Contended : ISingleton<Contended> {
  Contended() {
    ++constructed;
    EXPECT_TRUE(test::WaitUntil([] { return arrived == kThreads; }));
  }
};

TEST(SingletonTest, RacingThreadsShareOneInstance) {
  std::vector<Contended*> seen(kThreads);
  std::vector<std::thread> threads;
  for (Contended*& instance : seen) {
    threads.emplace_back([&instance] {
      ++arrived;
      instance = &Contended::Instance();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(constructed, 1);
  EXPECT_EQ(seen, std::vector(kThreads, &Contended::Instance()));
}

std::string destroyed;

template <char kName>
struct Named : ISingleton<Named<kName>> {
  ~Named() { destroyed += kName; }
};

struct Reviver : ISingleton<Reviver> {
  ~Reviver() {
    destroyed += 'r';
    Named<'b'>::Instance();
  }
};

TEST(SingletonTest, DestroysTheYoungestFirstAndWhateverComesBackToLife) {
  Named<'a'>::Instance();
  Reviver::Instance();
  Named<'b'>::Instance();
  Named<'a'>::SetInstance(std::make_unique<Named<'a'>>());
  EXPECT_EQ(std::exchange(destroyed, ""), "a");

  DestroySingletons();
  EXPECT_EQ(destroyed, "abrb");
}

bool refuse = true;

struct Reluctant : ISingleton<Reluctant> {
  Reluctant() {
    if (std::exchange(refuse, false)) throw std::runtime_error("refused");
  }
};

TEST(SingletonTest, AFailedCreationCanBeRepeated) {
  EXPECT_THROW(Reluctant::Instance(), std::runtime_error);
  EXPECT_NO_THROW(Reluctant::Instance());
}

}  // namespace
}  // namespace pellix
