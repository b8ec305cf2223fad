// The bytes of a data link. An input is a byte that picks the link, and a script (see
// links/script.h) which begins when the link is open and its start awaits the answer.
#include "fuzz/links/script.h"
#include "fuzz/target.h"
#include "protocol/message_ids.h"

namespace pellix::fuzz {
namespace {

using namespace step;

// The first byte: one of the calls that open a link, and these flags.
constexpr uint8_t kCallMask = 7;
constexpr uint8_t kOverUdp = 8;
constexpr uint8_t kFrameCallback = 16;

std::string Opening(uint8_t choice) {
  const Call call = std::min(static_cast<Call>(choice & kCallMask), Call::kNewLink);
  // An extra command link is not asked for: it logs in by itself.
  if (call == Call::kNewLink) return Make(call);
  return (choice & kFrameCallback ? Make(Call::kUseFrameCallback) : "") + Make(call) +
         Send(choice & kOverUdp ? ACK_UDP_DATA_LINK : ACK_TCP_DATA_LINK);
}

// In order, then beyond a gap, then too late.
std::string Stream(int msg_id) {
  return Send(msg_id, kNextSeq) + Send(msg_id, kNextSeq | kSegmented) +
         Send(msg_id, kGivenSeq, "\x05") + Moment() + Send(msg_id, kNextSeq | kLogged);
}

}  // namespace

std::vector<std::string> Seeds() {
  const std::string download = Ask(Call::kDownloadCommonFile) +
                               Send(DATA_COMMON_FILE_DOWNLOAD, kNextSeq) +
                               Send(NOTIFY_COMMON_FILE_DOWNLOAD_END);
  const std::pair<Call, std::string> scripts[] = {
      {Call::kPreview, Stream(DATA_PREVIEW_STREAM) + Ask(Call::kStopPreview)},
      {Call::kPreview, InCallback(Call::kStopPreview) + Send(DATA_PREVIEW_STREAM, kBurst)},
      {Call::kPreview, download + Silence()},
      {Call::kPreview, Send(DATA_PREVIEW_STREAM, kNextSeq | kLarge | kSplit)},
      {Call::kPreviewNoHead, Stream(DATA_PREVIEW_STREAM_NO_QORX_HEAD) + HangUp()},
      {Call::kPlayFile, Stream(DATA_PLAYBACK_STREAM) + Send(NOTIFY_PLAYBACK_END)},
      {Call::kPlayTime, Make(Call::kSeekTime) + Send(DATA_PLAYBACK_STREAM) + Answer() +
                            Ask(Call::kControlPlayback) + Ask(Call::kStopPlayback)},
      {Call::kTalk, Stream(DATA_NET_TALK_DOWN) + Ask(Call::kStopTalk)},
      {Call::kUpload, Make(Call::kUploadSpeed) + Moment() + Ask(Call::kUploadStatus) +
                          Send(REQ_FILE_TRANSFER_RECEIVER_CONTROL)},
      {Call::kUpload, Moment() + Ask(Call::kStopUpload)},
      {Call::kNewLink, download + Make(Call::kFreeLink)},
      {Call::kNewLink, Ask(Call::kDownloadByTransfer) + Send(DATA_FILE_TRANSFER)},
  };
  std::vector<std::string> seeds;
  for (const auto& [call, script] : scripts) {
    for (const int flags : {0, +kOverUdp, +kFrameCallback}) {
      seeds.push_back(static_cast<char>(static_cast<int>(call) | flags) + Answer() + script);
    }
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input({reinterpret_cast<const char*>(data), size});
  const std::string opening = Opening(input.Byte());
  RunScript(opening + input.Rest());
  return 0;
}

}  // namespace pellix::fuzz
