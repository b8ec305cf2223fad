// The application: threads that use the library at random, and callbacks that do the same.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "stress/stream.h"

namespace pellix::stress {

// Never destroyed: nothing waits for a status or alarm callback.
class Client {
 public:
  Client();

  // Sets the threads and the callbacks to work on the recorder at that port.
  void Begin(uint16_t port);
  // Ends their work.
  void End();
  // After End. Also frees every context.
  void LogOutOfAll();

 private:
  static constexpr size_t kActors = 16;
  // Each actor has one seat to itself. With the shared ones there are more logins than workers.
  static constexpr size_t kSeats = kActors + 32;
  // Shared seats on which the actors crowd.
  static constexpr size_t kBusySeats = 3;

  struct Login;
  using LoginPtr = std::shared_ptr<Login>;

  void RunActor(size_t own_seat);
  void OnStatus(int id);
  void OnStreamData(const LoginPtr& login, Stream& stream);
  // Does `action` unless the work has ended.
  void Act(const std::function<void()>& action);

  size_t SharedSeat() const;
  void UseSeat(size_t seat);
  void UseLogin(const LoginPtr& login);
  void LogIn(size_t seat);
  void StartStream(const LoginPtr& login);

  std::atomic<uint16_t> port_{0};
  std::atomic<bool> working_{false};
  std::atomic<int> actions_in_progress_{0};
  std::vector<std::thread> actors_;
  // A seat is a user name and its latest login, which may be over. For std::atomic_load and kin.
  std::array<LoginPtr, kSeats> seats_;

  std::mutex logins_mutex_;
  std::vector<LoginPtr> logins_;  // All since Begin.
};

}  // namespace pellix::stress
