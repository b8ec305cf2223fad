/*
 * Turns abstract calls into calls of the library's functions and checks what comes back through
 * its callbacks. The object keeps the latest login, link and upgrade ids: calls that start
 * something write them, and later calls use them. Callbacks find the object through the static
 * current_, not through a user pointer, so one object is in use at a time. Each callback can
 * trigger one further call, prepared in call_in_callback_. Everything must be logged out before
 * the object is destroyed, since a later callback fails a check.
 */
#include "fuzz/links/application.h"

#include <cstring>
#include <utility>

#include "NvrMsg.pb.h"
#include "fuzz/links/recorder.h"
#include "fuzz/target.h"
#include "json/json_convert.h"
#include "pellix/pellix.h"
#include "protocol/message_ids.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/session/nvr_dev_mgr.h"

namespace pellix::fuzz {
namespace {

constexpr char kAddress[] = "127.0.0.1";
constexpr char kPreview[] = R"({"chid":0,"rate_type":0,"trans_mode":0,"rate_size":0})";
constexpr char kRecording[] = R"({"disk_no":0,"partition_no":0,"file_id":1})";
constexpr char kSpan[] = R"({"chid":0,"stream_type":0,"start_time":0,"end_time":1,"file_type":1})";
// Small enough for an upload to take several chunks.
constexpr int kUploadSpeed = 50;

// Touches every byte, so that the sanitizer checks them.
void Read(const void* data, size_t size) {
  static std::string copy;
  // The size test also keeps a null pointer that comes with size 0 out of assign.
  if (size > 0) copy.assign(static_cast<const char*>(data), size);
}

// Gives `get` a buffer that some answers fit and some don't.
template <class Get>
int ReadText(Get get) {
  constexpr unsigned kSize = 256;
  char text[kSize];
  unsigned size = kSize;
  const int result = get(text, &size);
  // On success, a size below 256 must equal the text's length: "{}" has to report 2. A larger size
  // is let through without reading the text, which may not have fitted.
  Check(result != 0 || size >= kSize || std::strlen(text) == size, "the length is the text's");
  return result;
}

// An export hands out one field of the answer. This stands for them all, and converts every field.
int GetEverything(int login_id) {
  NvrMsg::AckMsg ack;
  const int result =
      CSdkCpp::SdkOperateConfig(login_id, REQ_GET_NETWORK_NTP, nullptr, &ack, g_nReqTimeOut);
  // The text is thrown away; the conversion itself is what gets exercised.
  if (result == 0) pb2json(ack, Bytes::kBase64);
  return result;
}

int DownloadSmallFile(int login_id) {
  // Null and 0 are what Read and the release get if a failed download leaves them untouched.
  void* data = nullptr;
  int size = 0;
  const int result = Pellix_DownloadSmallFile(login_id, "file", &data, &size);
  Read(data, size);
  Pellix_FreeBuffer(&data);
  return result;
}

// No export asks for this, but the answer has a handler, which writes a file.
int DownloadByTransfer(int link_id) {
  // Takes a link's id, where GetEverything passes a login's to the same function.
  NvrMsg::ReqFileDownloadStart request;
  request.set_file_name("file");
  request.set_save_file_name("saved");
  return CSdkCpp::SdkOperateConfig(link_id, REQ_FILE_DOWNLOAD_START, &request, nullptr,
                                   g_nReqTimeOut);
}

}  // namespace

Application::Application(std::string upload_path) : upload_path_(std::move(upload_path)) {
  // Set before the callbacks are registered, so that one arriving straight away finds the object.
  current_ = this;
  // This callback belongs to no login, so one set through kUseFrameCallback would otherwise carry
  // over from an earlier object.
  Pellix_SetVideoNoQrxHeadFrameCallBack(nullptr);
  Pellix_ExceptionCallBack(
      0, 0, 0, [](int, int, int, void*) { OnCallback(); }, nullptr);
  Pellix_ListenStart(
      [](unsigned, unsigned, unsigned, const char* ip, const char* info, void*) {
        Check(std::strcmp(ip, kAddress) == 0, "an alarm names the recorder that it came from");
        if (info) Read(info, std::strlen(info));
        OnCallback();
        return 0;
      },
      nullptr);
}

Application::~Application() { current_ = nullptr; }

// Passes the stored ids as they stand, without checking that they are live: a stop may name a link
// that has already ended. Returns the library's result.
int Application::Make(Call call) {
  const auto on_end = [](int, int, void*) { OnCallback(); };
  // The trailing pack swallows whatever follows the size, so one lambda serves both the preview
  // without heads and the talk. OnData gets 0 as the flag.
  const auto on_bare_data = [](int id, const void* data, int size, auto...) {
    OnData(id, 0, data, size, nullptr);
  };
  // Places for results that nobody looks at.
  int status = 0;
  int progress = 0;
  uint64_t total_size = 0;

  switch (call) {
    case Call::kPreview:
      // Overwrites the id of any earlier link, which may still be open; later stops and seeks
      // reach only the newest.
      return Pellix_VideoTranspondStart(login_id_, OnData, kPreview, 0, 0, nullptr, &link_id_);
    case Call::kPreviewNoHead:
      return Pellix_VideoTranspondStartWithoutQorxhead(login_id_, on_bare_data, kPreview, 0, 0,
                                                       nullptr, &link_id_);
    case Call::kPlayFile:
      return Pellix_PlayBackStartByFile(login_id_, kRecording, OnData, on_end, 0, 0, nullptr,
                                        &link_id_);
    case Call::kPlayTime:
      return Pellix_PlayBackStartByTime(login_id_, kSpan, OnData, on_end, 0, 0, nullptr,
                                        &total_size, &link_id_);
    case Call::kTalk:
      return Pellix_TalkStart(login_id_, 0, 0, on_bare_data, this, &link_id_);
    case Call::kUpload:
      return Pellix_UploadUpgradeFile(login_id_, upload_path_.c_str(), &link_id_);
    case Call::kNewLink:
      return Pellix_NewDataLink(login_id_, &link_id_);

    case Call::kStopPreview:
      // Goes through Stop, which notes the link so that OnData can object to late data.
      return Stop(Pellix_VideoTranspondStop);
    case Call::kStopPlayback:
      return Stop(Pellix_PlayBackStop);
    case Call::kStopTalk:
      return Stop(Pellix_TalkStop);
    case Call::kStopUpload:
      return Pellix_StopUploadFile(link_id_);
    case Call::kFreeLink:
      return Stop(Pellix_FreeDataLink);
    case Call::kSeekFile:
      return Pellix_SetFilePlayBackPos(link_id_, 1, 0);
    case Call::kSeekTime:
      return Pellix_SetTimePlayBackPos(link_id_, 1, 0);
    case Call::kControlPlayback:
      return Pellix_PlayBackCtrl(link_id_, R"({"code":1})");
    case Call::kUploadStatus:
      return Pellix_GetUploadFileStatus(link_id_, &status, &progress);
    case Call::kUploadSpeed:
      return Pellix_SetUploadFildSpeed(link_id_, kUploadSpeed);
    case Call::kDownloadCommonFile:
      return Pellix_CommonFileDownload(link_id_, R"({"file_name":"file"})", OnData, nullptr);
    case Call::kDownloadByTransfer:
      return DownloadByTransfer(link_id_);

    case Call::kLogin:
      return LogIn();
    case Call::kLogout:
      return Pellix_Logout(login_id_);
    case Call::kGet:
      return GetEverything(login_id_);
    case Call::kSearchFiles:
      return SearchFiles();
    case Call::kExportConfig:
      // Spelled out because this function takes the buffer's size by value as well as the pointer
      // to it.
      return ReadText([&](char* out, unsigned* size) {
        return Pellix_ConfigExport(login_id_, out, *size, size);
      });
    case Call::kGetAlarmConfig:
      return ReadText([&](auto... out) { return Pellix_GetNvrAlarmConfig(login_id_, out...); });
    case Call::kDownloadSmallFile:
      return DownloadSmallFile(login_id_);
    case Call::kOfferCommonFile:
      // The joined string is a temporary that lives until the call returns.
      return Pellix_CommonFileUpload(login_id_,
                                     (R"({"file_name":")" + upload_path_ + R"("})").c_str());
    case Call::kSubscribe:
      return Pellix_ListenStartOneNvr(login_id_);
    case Call::kUnsubscribe:
      return Pellix_ListenStopOneNvr(login_id_);
    case Call::kUpgrade:
      return Pellix_UpgradeStart(login_id_, &upgrade_id_);
    case Call::kUpgradeStatus:
      return Pellix_GetUpgradeStatus(upgrade_id_, &status, &progress);
    case Call::kListBackups:
      return ReadText([](auto... out) { return Pellix_GetNvrBackupList(kAddress, out...); });
    case Call::kRecoverBackup:
      return Pellix_RecoverNvrBackup(kAddress, "backup");
    case Call::kUseFrameCallback:
      // Unpacks the frame's structure into OnData's arguments, so these frames get the same checks
      // as the others.
      return Pellix_SetVideoNoQrxHeadFrameCallBack([](const StreamFrameInfo* frame) {
        OnData(frame->linkID, 0, frame->payload, static_cast<int>(frame->payloadLength), nullptr);
      });
    // No default label, so a compiler that warns about unhandled enumerators points out a new Call
    // without a case.
    case Call::kCount:
      break;
  }
  return 0;
}

void Application::LogOutAll() {
  // Comes first: a callback during the logouts could otherwise use the prepared call to log in
  // again or open a link.
  call_in_callback_.reset();
  // Asks the library for its devices because login_id_ holds only the latest login.
  for (const DeviceRef& device : CNvrDevMgr::Get().GetAll()) {
    Pellix_Logout(static_cast<int>(device->GetId()));
  }
}

// ReadText supplies the buffer and size for the first text output. The second gets a null pointer
// and size 0, so a login also meets an output without room.
int Application::LogIn() {
  static const std::string json = R"({"user_info":{"user_name":")" + test::Base64("admin") +
                                  R"(","password":")" + test::Base64("secret") +
                                  R"("},"strNvrIp":")" + kAddress + R"(","nNvrPort":)" +
                                  std::to_string(Recorder::kPort) + "}";
  return ReadText([&](auto... rights) {
    unsigned no_room = 0;
    return Pellix_Login(json.c_str(), &login_id_, rights..., nullptr, &no_room);
  });
}

int Application::Stop(int (*stop)(int link_id)) {
  // A callback during the stop may open a new link and overwrite link_id_, and the id to record is
  // the one that was stopped.
  const int link_id = link_id_;
  const int result = stop(link_id);
  // Recorded only after the stop has returned, since data may still arrive while it runs. Ids are
  // not taken out again, so the check in OnData counts on a link id not being reused during the
  // object's life.
  stopped_.insert(link_id);
  return result;
}

int Application::SearchFiles() {
  int count = 0;
  const int result = Pellix_SearchFile(login_id_, kSpan, &count);
  // Fetches as many entries as the search reported: a count of 2 gives two reads, and zero or less
  // gives none. The results of these reads don't affect the returned one.
  while (count-- > 0) {
    ReadText([&](auto... out) { return Pellix_SearchNextFile(login_id_, out...); });
  }
  return result;
}

void Application::OnCallback() {
  Check(current_, "no callback comes after the last logout");
  // Empties the slot before making the call, so a callback raised from within that call finds
  // nothing to do and the calls can't nest without end.
  if (const auto call = std::exchange(current_->call_in_callback_, std::nullopt)) {
    current_->Make(*call);
  }
}

// The stop check precedes OnCallback because the prepared call may stop this very link, which is
// allowed while its data are being delivered. For PELLIX_DATA_FILE_SIZE the data are a 64-bit
// number, so eight bytes are read whatever the size argument says.
void Application::OnData(int link_id, int flag, const void* data, int size, void* /*user*/) {
  Check(current_ && current_->stopped_.count(link_id) == 0, "no data come after a stop");
  OnCallback();
  // After the call, which must not take the data away.
  Read(data, flag == PELLIX_DATA_FILE_SIZE ? sizeof(uint64_t) : size);
}

}  // namespace pellix::fuzz
