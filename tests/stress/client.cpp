#include "stress/client.h"

#include <pellix/pellix.h>

#include <algorithm>

#include "stress/dice.h"
#include "stress/referee.h"
#include "support/test_recorder.h"

namespace pellix::stress {
namespace {

constexpr std::chrono::seconds kExtraLinkWait{5};
// How far back among a login's streams a stop or a seek reaches.
constexpr size_t kRecentStreams = 3;

const Count kLogins("logins");
const Count kReplacements("logins_replaced");
const Count kLogouts("logouts");
const Count kAnswers("requests_answered");
const Count kExtraLinks("extra_links");
const Count kStatuses("status_callbacks");
const Count kAlarms("alarm_callbacks");
const Count kCallbackActions("actions_inside_callbacks");

// Every other thread that gets here is in a callback.
thread_local bool is_own_thread = false;

// The recorder answers with the token as its result.
int Echo(int id) {
  const int token = NewToken();
  const std::string json = R"({"update_cycle":)" + std::to_string(token) + "}";
  const TimedCall call("a request", 2 * kTimeOut);
  const int result = call.Judge(Pellix_SetNvrNtpConfig(id, json.c_str()), token);
  Require(result != PELLIX_OK, "a request got the answer to another");
  Require(result != PELLIX_ERR_WAIT_TIMEOUT || !is_own_thread || call.OutlastedTimeOut(),
          "a request timed out early");
  if (result == token) ++kAnswers;
  return result;
}

void ReadSetting(int id) {
  char text[256];
  unsigned size = sizeof text;
  const TimedCall call("a get", 2 * kTimeOut);
  if (call.Judge(Pellix_GetNvrNtpConfig(id, text, &size, Below(2))) != PELLIX_OK) return;
  Require(std::string_view(text, size) == test::kInitialNtpJson, "a setting was misread");
  ++kAnswers;
}

void Subscribe(int id) {
  const TimedCall call("a subscription", 2 * kTimeOut);
  call.Judge(Pellix_ListenStartOneNvr(id));
}

void UseExtraLink(int login_id) {
  int link_id = 0;
  if (const TimedCall call("an extra login", 2 * kExtraLinkWait);
      call.Judge(Pellix_NewDataLink(login_id, &link_id)) != PELLIX_OK) {
    return;
  }
  ++kExtraLinks;
  Echo(link_id);
  if (OneIn(4)) return;  // Left to the logout.
  const TimedCall call("freeing a link", kTimeOut);
  Pellix_FreeDataLink(link_id);
}

}  // namespace

struct Client::Login {
  Login(int login_id, bool shared) : id(login_id), replaceable(shared) {}

  void LogOut() {
    ++logouts;
    over = true;
    const TimedCall call("a logout", 2 * kTimeOut);
    call.Judge(Pellix_Logout(id));
    ++kLogouts;
    // From a callback, only the logout that ends the login waits for other callbacks.
    const bool waited = is_own_thread || (!replaceable && logouts == 1);
    if (waited && !call.OutlastedTimeOut()) ReleaseStreams();
  }

  // Those too whose start is still under way.
  void ReleaseStreams() {
    const std::lock_guard lock(mutex);
    for (const auto& stream : streams) stream->Release();
  }

  void WithRecentStream(void (Stream::*operation)()) {
    std::unique_lock lock(mutex);
    if (streams.empty()) return;
    const auto stream = streams.rbegin()[Below(std::min(streams.size(), kRecentStreams))];
    lock.unlock();
    (*stream.*operation)();
  }

  const int id;
  const bool replaceable;
  std::atomic<int> logouts{0};
  std::atomic<bool> over{false};
  std::mutex mutex;
  std::vector<std::shared_ptr<Stream>> streams;
};

Client::Client() {
  is_own_thread = true;
  Pellix_ExceptionCallBack(
      0, 0, 0, [](int, int id, int, void* self) { static_cast<Client*>(self)->OnStatus(id); },
      this);
  Pellix_ListenStart(
      [](unsigned, unsigned, unsigned, const char*, const char*, void* user) {
        ++kAlarms;
        auto& self = *static_cast<Client*>(user);
        if (OneIn(4)) self.Act([&] { self.UseSeat(self.SharedSeat()); });
        return 0;
      },
      this);
}

void Client::Begin(uint16_t port) {
  Pellix_SetReqTimeOut(TimeOut().count());
  port_ = port;
  working_ = true;
  for (size_t seat = 0; seat < kActors; ++seat) actors_.emplace_back(&Client::RunActor, this, seat);
}

void Client::End() {
  working_ = false;
  for (std::thread& actor : actors_) actor.join();
  actors_.clear();
  while (actions_in_progress_ != 0) std::this_thread::sleep_for(1ms);
}

void Client::LogOutOfAll() {
  // With this much time a logout does not give up on a callback.
  Pellix_SetReqTimeOut(test::kDeadline.count());
  const std::lock_guard lock(logins_mutex_);
  for (const LoginPtr& login : std::exchange(logins_, {})) {
    login->LogOut();
    login->ReleaseStreams();
  }
  for (LoginPtr& seat : seats_) std::atomic_store(&seat, {});
}

void Client::RunActor(size_t own_seat) {
  is_own_thread = true;
  for (; working_; PauseUpTo(10ms)) {
    UseSeat(OneIn(4) ? own_seat : SharedSeat());
    if (OneIn(100)) Stream::UseFrameCallback(OneIn(3));
  }
}

void Client::OnStatus(int id) {
  ++kStatuses;
  if (!OneIn(3)) return;
  Act([&] {
    // As an application would: log out of what was lost, and log in again.
    for (size_t seat = kActors; seat < kSeats; ++seat) {
      const LoginPtr login = std::atomic_load(&seats_[seat]);
      if (login && login->id == id) return LogIn(seat);
    }
    UseSeat(SharedSeat());
  });
}

void Client::OnStreamData(const LoginPtr& login, Stream& stream) {
  if (!login || !OneIn(50)) return;
  Act(Weighted<std::function<void()>>({{3, [&] { stream.Stop(); }},
                                       {2, [&] { stream.Seek(); }},
                                       {1, [&] { login->LogOut(); }},
                                       {4, [&] { UseLogin(login); }},
                                       {2, [&] { UseSeat(SharedSeat()); }}}));
}

void Client::Act(const std::function<void()>& action) {
  ++actions_in_progress_;
  if (working_) {
    ++kCallbackActions;
    action();
  }
  --actions_in_progress_;
}

size_t Client::SharedSeat() const {
  return kActors + Below(OneIn(3) ? kBusySeats : kSeats - kActors);
}

void Client::UseSeat(size_t seat) {
  const LoginPtr login = std::atomic_load(&seats_[seat]);
  // Now and then a login that is over is used all the same.
  if (!login || (login->over ? !OneIn(4) : OneIn(50))) return LogIn(seat);
  UseLogin(login);
}

void Client::UseLogin(const LoginPtr& login) {
  const auto request = [&] {
    if (Echo(login->id) == PELLIX_ERR_NO_CONNECTION) login->over = true;
  };
  Weighted<std::function<void()>>({{30, request},
                                   {10, [&] { ReadSetting(login->id); }},
                                   {3, [&] { Subscribe(login->id); }},
                                   {2, [&] { UseExtraLink(login->id); }},
                                   {20, [&] { StartStream(login); }},
                                   {18, [&] { login->WithRecentStream(&Stream::Seek); }},
                                   {15, [&] { login->WithRecentStream(&Stream::Stop); }},
                                   {2, [&] { login->LogOut(); }}})();
}

void Client::LogIn(size_t seat) {
  const bool shared = seat >= kActors;
  const LoginPtr old = std::atomic_load(&seats_[seat]);
  if (old && (!shared || OneIn(2))) old->LogOut();

  const std::string json = test::LoginJson("127.0.0.1", port_, "user" + std::to_string(seat));
  int id = 0;
  if (const TimedCall call("a login", kTimeOut);
      call.Judge(Pellix_Login(json.c_str(), &id, nullptr, nullptr, nullptr, nullptr)) !=
      PELLIX_OK) {
    // On a loaded machine, instant retries would keep the recorder too busy to answer any in time.
    if (is_own_thread && call.OutlastedTimeOut()) PauseUpTo(4 * kTimeOut);
    return;
  }
  ++kLogins;
  const auto login = std::make_shared<Login>(id, shared);
  {
    const std::lock_guard lock(logins_mutex_);
    logins_.push_back(login);
  }
  const LoginPtr replaced = std::atomic_exchange(&seats_[seat], login);
  if (!replaced || replaced->logouts != 0) return;
  ++kReplacements;
  replaced->LogOut();
}

void Client::StartStream(const LoginPtr& login) {
  const auto stream = Stream::Create(
      [this, owner = std::weak_ptr(login)](Stream& self) { OnStreamData(owner.lock(), self); });
  {
    const std::lock_guard lock(login->mutex);
    login->streams.push_back(stream);
  }
  stream->Start(login->id);
}

}  // namespace pellix::stress
