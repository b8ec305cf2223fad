// Measures the library through its public functions against a peer in another process, and prints
// one "name value" line for each figure.
//
// A ratio is against a bare blocking socket that moves the same bytes with the same peer. Both ends
// are pinned to one CPU, since only then do ratios repeat; rounds alternate, and the median counts.

#include <pellix/pellix.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bare_socket.h"
#include "peer.h"
#include "support/test_recorder.h"
#include "support/wire.h"

namespace pellix::bench {
namespace {

using Clock = std::chrono::steady_clock;

void Require(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(std::string(what) + " failed");
}

void Report(const char* name, double value, int decimals) {
  std::printf("%s %.*f\n", name, decimals, value);
  std::fflush(stdout);
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class Measure>
double Median(int rounds, Measure measure) {
  std::vector<double> values;
  for (int i = 0; i < rounds; ++i) values.push_back(measure());
  std::nth_element(values.begin(), values.begin() + rounds / 2, values.end());
  return values[rounds / 2];
}

// Logins with the same user would replace each other.
int LogIn(const Peer& peer, int user = 0) {
  const std::string json = test::LoginJson("127.0.0.1", peer.port(), std::to_string(user));
  int login = 0;
  Require(Pellix_Login(json.c_str(), &login, nullptr, nullptr, nullptr, nullptr) == 0, "login");
  return login;
}

int StartPreview(int login, Channel channel, PellixDataCallback callback, void* user) {
  const std::string json =
      R"({"rate_type":0,"trans_mode":0,"rate_size":0,"chid":)" + std::to_string(channel) + "}";
  int link = 0;
  Require(Pellix_VideoTranspondStart(login, callback, json.c_str(), 0, 0, user, &link) == 0,
          "preview");
  return link;
}

// Times a preview from the frame numbered `from` (0: from now) to the frame numbered `to`.
double TimePreview(int login, Channel channel, int from, int to) {
  struct Watch {
    int from, to, frames;
    Clock::time_point start;
    std::promise<double> ms;
  } watch{from, to, 0, Clock::now(), {}};
  const auto on_frame = [](int, int, const void*, int, void* user) {
    Watch& self = *static_cast<Watch*>(user);
    if (++self.frames == self.from) self.start = Clock::now();
    if (self.frames == self.to) self.ms.set_value(MsSince(self.start));
  };
  std::future<double> ms = watch.ms.get_future();
  const int link = StartPreview(login, channel, on_frame, &watch);
  const bool arrived = ms.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  Require(Pellix_VideoTranspondStop(link) == 0 && arrived, "receiving a preview");
  return ms.get();
}

double RequestRatio(const Peer& peer, int login) {
  constexpr int kRounds = 101;
  constexpr int kRequests = 1000;
  const BareSocket bare = BareSocket::Connect(peer.port());
  const std::string request = test::Encode(test::Packet{REQ_GET_NETWORK_NTP, 1, 1});
  char answer[1024];
  const auto time = [](auto round_trip) {
    const auto start = Clock::now();
    for (int i = 0; i < kRequests; ++i) Require(round_trip(), "request");
    return MsSince(start);
  };
  return Median(kRounds, [&] {
    const double bare_ms =
        time([&] { return bare.Send(request) && bare.Receive(answer, sizeof answer) > 0; });
    const double library_ms = time([&] {
      unsigned size = sizeof answer;
      return Pellix_GetNvrNtpConfig(login, answer, &size, 1) == 0;
    });
    return library_ms / bare_ms;
  });
}

// The first frames are left out while the system sizes the new connection's buffers.
constexpr int kWarmUpFrames = 500;
constexpr int kTimedFrames = 4000;

double TimeBareStream(const Peer& peer) {
  constexpr size_t kPacketSize = test::kHeaderSize + kFloodFrameSize;
  NvrMsg::ReqStartPreviewStream start;
  start.set_chid(kFloodChannel);
  start.set_rate_type(0);
  start.set_trans_mode(0);
  start.set_rate_size(0);
  const BareSocket bare = BareSocket::Connect(peer.port());
  bare.Send(test::Encode(test::Packet{REQ_START_PREVIEW_STREAM, 1, 1, start.SerializeAsString()}));

  std::vector<char> buffer(4 * kFloodFrameSize);
  const auto receive = [&](size_t frames) {
    for (size_t received = 0; received < frames * kPacketSize;) {
      const size_t size = bare.Receive(buffer.data(), buffer.size());
      Require(size > 0, "bare stream");
      received += size;
    }
  };
  receive(kWarmUpFrames);
  const auto timed = Clock::now();
  receive(kTimedFrames);
  return MsSince(timed);
}

double StreamRatio(const Peer& peer, int login) {
  return Median(31, [&] {
    const double bare_ms = TimeBareStream(peer);
    return bare_ms / TimePreview(login, kFloodChannel, kWarmUpFrames, kWarmUpFrames + kTimedFrames);
  });
}

void MeasureRatios(const Peer& peer) {
  const int login = LogIn(peer);
  Report("request_ratio", RequestRatio(peer, login), 2);
  Report("stream_ratio", StreamRatio(peer, login), 2);
}

double IdleCpuPercent(const Peer& peer) {
  constexpr int kLogins = 100;
  for (int user = 1; user <= kLogins; ++user) LogIn(peer, user);
  const auto start = Clock::now();
  const std::clock_t cpu_start = std::clock();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double cpu_ms = 1000.0 * static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  return 100 * cpu_ms / MsSince(start);
}

void MeasureDelays(const Peer& peer) {
  constexpr int kRounds = 201;
  const auto time_login = [&] {
    const auto start = Clock::now();
    const int login = LogIn(peer);
    const double ms = MsSince(start);
    Pellix_Logout(login);
    return ms;
  };
  Report("login_ms", Median(kRounds, time_login), 2);

  const int login = LogIn(peer);
  Report("first_frame_ms",
         Median(kRounds, [&] { return TimePreview(login, kOneFrameChannel, 0, 1); }), 2);
  Pellix_Logout(login);
  Report("idle_cpu_percent", IdleCpuPercent(peer), 2);
}

// A frame that is more than a second late counts as lost.
void MeasureFleet(const Peer& peer) {
  constexpr int kLogins = 1000;
  static std::atomic<int> frames{0};
  const auto on_frame = [](int, int, const void*, int size, void*) {
    if (size == kFleetFrameSize) ++frames;
  };
  std::vector<int> logins;
  for (int user = 0; user < kLogins; ++user) logins.push_back(LogIn(peer, user));
  for (const int login : logins) StartPreview(login, kFleetChannel, on_frame, nullptr);
  std::this_thread::sleep_for(std::chrono::seconds(kFleetSeconds + 1));
  Report("fleet_frames_lost", kLogins * kFleetFramesPerSecond * kFleetSeconds - frames, 0);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  Report("fleet_rss_mib", static_cast<double>(usage.ru_maxrss) / 1024, 1);
}

void PinToCurrentCpu() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  CPU_SET(sched_getcpu(), &cpus);
  Require(sched_setaffinity(0, sizeof cpus, &cpus) == 0, "pinning");
}

// The library starts once in a process, so each measurement gets a process and a peer of its own.
bool RunApart(void (*measure)(const Peer&), bool pinned) {
  if (const pid_t child = fork()) {
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && status == 0;
  }
  try {
    if (pinned) PinToCurrentCpu();
    const Peer peer;
    Require(Pellix_Initate() == 0, "Pellix_Initate");
    measure(peer);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    _exit(1);
  }
  // Without Pellix_Clear, whose console lines are no figures.
  _exit(0);
}

}  // namespace
}  // namespace pellix::bench

int main() {
  using namespace pellix::bench;
  // The fleet needs two thousand sockets at each end.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  const bool measured = RunApart(MeasureRatios, /*pinned=*/true) &&
                        RunApart(MeasureDelays, /*pinned=*/false) &&
                        RunApart(MeasureFleet, /*pinned=*/false);
  return measured ? 0 : 1;
}
