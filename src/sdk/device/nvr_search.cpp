// The search for recorders: a fixed datagram to a multicast group, again and again, and every valid
// answer to the application.

#include <cstring>

#include "framework/base/file_log.h"
#include "framework/base/stopwatch.h"
#include "framework/module/packet_dispatch.h"
#include "framework/net/udp_socket_handler.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/runtime/sdk_main_frame.h"
#include "sdk/session/sdk_global_data_module.h"

namespace pellix {
namespace {

// The record is used as it lies in memory: every target is little-endian.
static_assert(sizeof(NvrSearchPacket) == 228 && offsetof(NvrSearchPacket, type) == 36);

constexpr uint32_t kSearchVersion = 0x9527;
constexpr uint32_t kSearchRequest = 0x45123;
constexpr uint32_t kSearchAnswer = 0x12345;
constexpr int64_t kSearchPeriodMs = 500;
constexpr int kSendTries = 5000;

enum AnswerResult { kPassedOn = 0, kNoSearch = 1, kTooShort = 2, kNotAnAnswer = 3 };

void CloseSearchConnection(CloseReason reason) {
  if (const ConnectionRef connection = Sessions().GetConnectionByLoginID(kSearchLinkId)) {
    connection->CloseConnection(CloseMode::kAfterSending, reason);
  }
}

}  // namespace

int CSdkCpp::StartSearchNvr(PellixSearchCallback callback, void* user) {
  return Sessions().StartSearch(callback, user);
}

void CSdkCpp::StopSearchNvr() { Sessions().StopSearch(); }

int CSdkGlobalDataModule::StartSearch(PellixSearchCallback callback, void* user) {
  using Handler = CUdpBroadcastHandler;
  const Stopwatch stopwatch;
  const CAutoCritSec guard(search_lock_);
  CloseSearchConnection(CLOSE_REASON_SEARCH_REPLACED);
  Registrations::Get().search.Set({callback, user});

  CSdkMainFrame& frame = CSdkMainFrame::Instance();
  int status = 0;
  const RefPtr<CConnection> connection =
      Handler::Instance().DoConnect(Handler::kGroupPort, Handler::kGroup, 0, &status, &frame);
  if (!connection) {
    LOG_ERROR("DoConnect failed: %s err=%d", Handler::kGroup, status);
    return ERR_SEARCH_CONNECT_FAILED;
  }
  connection->SetLinkId(kSearchLinkId);
  RaiseEvent(EVENT_REGISTER_CONNECTION, {connection->GetFd(), connection.get()});
  SendSearchBroadcast(*connection);
  frame.AddConnectionToThread(*connection, kLeastLoadedThread);
  LOG_INFO("nvr search %s:%d, cost time:%d ms", Handler::kGroup, Handler::kGroupPort,
           stopwatch.ElapsedMs());
  return 0;
}

void CSdkGlobalDataModule::StopSearch() {
  const CAutoCritSec guard(search_lock_);
  Registrations::Get().search.Set({});
  next_search_send_ = 0;
  CloseSearchConnection(CLOSE_REASON_SEARCH_STOP);
}

int CSdkGlobalDataModule::SendSearchBroadcast(CConnection& connection) {
  next_search_send_ = connection.GetDataManager()->GetCurTime() + kSearchPeriodMs;
  NvrSearchPacket request{};
  request.version = kSearchVersion;
  request.cmd = kSearchRequest;
  const int result = ISocketHandler::DoSend(
      connection, {reinterpret_cast<const char*>(&request), sizeof request}, kSendTries);
  if (result == kSendFailed) {
    connection.CloseConnection(CloseMode::kForce, CLOSE_REASON_SEARCH_SEND_FAILED);
  }
  return result;
}

// Every worker comes here every tick; only the one that owns the search connection sends.
void CSdkGlobalDataModule::ProcessSearchBroadcast(const IDataManager& worker, int64_t now) {
  int64_t due = next_search_send_;
  if (due == 0 || now < due) return;
  if (!Registrations::Get().search.Get().callback) {
    // Unless a new search has started meanwhile.
    next_search_send_.compare_exchange_strong(due, 0);
    return;
  }
  const ConnectionRef connection = GetOpenConnection(kSearchLinkId);
  if (connection && connection->GetDataManager() == &worker) {
    SendSearchBroadcast(static_cast<CConnection&>(*connection));
  }
}

int CSdkGlobalDataModule::OnRecvBroadcastData(const Event& event) {
  const SearchReceiver receiver = Registrations::Get().search.Get();
  if (!receiver.callback) return kNoSearch;
  if (static_cast<size_t>(event.value) < sizeof(NvrSearchPacket)) {
    LOG_ERROR("broadcast data len %d < %zu", static_cast<int>(event.value),
              sizeof(NvrSearchPacket));
    return kTooShort;
  }
  NvrSearchPacket answer;
  std::memcpy(&answer, event.object, sizeof answer);
  if (answer.version != kSearchVersion || answer.cmd != kSearchAnswer) {
    LOG_ERROR("broadcast data error version:0x%x, cmd=0x%x", answer.version, answer.cmd);
    return kNotAnAnswer;
  }
  LOG_INFO("broadcast ip=%d.%d.%d.%d port=%d type=%d", answer.ip[0], answer.ip[1], answer.ip[2],
           answer.ip[3], answer.port, answer.type);
  // Read again: a stop may have come while the answer was checked.
  const SearchReceiver current = Registrations::Get().search.Get();
  if (current.callback) current.callback(&answer, current.user);
  return kPassedOn;
}

}  // namespace pellix
