// The bytes of a logged-in command link. An input is a script; see links/script.h.
#include "fuzz/links/script.h"
#include "fuzz/target.h"
#include "protocol/message_ids.h"
#include "support/wire.h"

namespace pellix::fuzz {

// Gives the fuzzer scripts to mutate. Each is a chain of steps joined with +, and most pair a call
// with packets that bear on it, so that mutations start from exchanges that get past the first
// checks.
std::vector<std::string> Seeds() {
  using namespace step;
  // Stray bytes directly before a well-formed packet, for the code that looks for where a packet
  // starts.
  const std::string noise = "noise" + test::Encode(test::Packet{REQ_HEART_BEAT, 0, 1});
  // Three seeds share this opening and differ in what follows the upload request.
  const std::string upload = Send(REQ_FILE_UPLOAD_START, kNextSeq);
  std::vector<std::string> seeds = {
      Step(Action::kSendBytes, noise, kCommandLink) + Send(ACK_HEART_BEAT) + Silence(),
      Make(Call::kGet) + Answer(kSegmented | kSplit | kLogged),
      Make(Call::kGet) + Answer(kRawBody),
      Make(Call::kGet) + Send(MSG_PACKAGE_SEGMENT, kBurst) + Silence(),
      Make(Call::kGet) + HangUp(),
      Ask(Call::kSubscribe) + Send(NOTIFY_ALARM_EVENT) + Ask(Call::kUnsubscribe),
      Ask(Call::kSubscribe) + InCallback(Call::kLogout) + Send(NOTIFY_ALARM_EVENT, kBurst),
      Ask(Call::kUpgrade) + Ask(Call::kUpgradeStatus),
      Ask(Call::kOfferCommonFile) + Moment() + Send(REQ_FILE_TRANSFER_RECEIVER_CONTROL),
      Make(Call::kPreview) + Send(ACK_UDP_DATA_LINK) + Answer() + Ask(Call::kStopPreview),
      Ask(Call::kPlayFile) + Answer() + Ask(Call::kSeekFile) + Ask(Call::kStopPlayback),
      upload + Send(REQ_MSG_GET_UPLOAD_PROCESS) + Pause(),
      upload + Send(REQ_FILE_TRANSFER_SENDER_CONTROL),
      upload + Send(DATA_FILE_TRANSFER) + Send(REQ_FILE_DOWNLOAD_START) + Moment(),
  };
  // These calls get no scripted packets of their own: each becomes a seed with a single step, nine
  // on top of the fourteen above.
  for (const Call call : {Call::kLogin, Call::kLogout, Call::kNewLink, Call::kSearchFiles,
                          Call::kExportConfig, Call::kGetAlarmConfig, Call::kDownloadSmallFile,
                          Call::kListBackups, Call::kRecoverBackup}) {
    seeds.push_back(Ask(call));
  }
  return seeds;
}

// The whole input is the script. Its length is passed along, so zero bytes don't cut it short.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunScript({reinterpret_cast<const char*>(data), size});
  return 0;
}

}  // namespace pellix::fuzz
