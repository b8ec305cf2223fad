// The application: it makes the calls that a script asks for, and reads all that it is given.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace pellix::fuzz {

enum class Call : uint8_t {
  // These open a data link.
  kPreview,
  kPreviewNoHead,
  kPlayFile,
  kPlayTime,
  kTalk,
  kUpload,
  kNewLink,
  // These use the latest one.
  kStopPreview,
  kStopPlayback,
  kStopTalk,
  kStopUpload,
  kFreeLink,
  kSeekFile,
  kSeekTime,
  kControlPlayback,
  kUploadStatus,
  kUploadSpeed,
  kDownloadCommonFile,
  kDownloadByTransfer,
  // These use the login.
  kLogin,
  kLogout,
  kGet,
  kSearchFiles,
  kExportConfig,
  kGetAlarmConfig,
  kDownloadSmallFile,
  kOfferCommonFile,
  kSubscribe,
  kUnsubscribe,
  kUpgrade,
  kUpgradeStatus,
  kListBackups,
  kRecoverBackup,
  kUseFrameCallback,
  kCount,
};

// There is one at a time, and the library is running.
class Application {
 public:
  // `upload_path` is the file that it sends.
  explicit Application(std::string upload_path);
  ~Application();

  // The call's result.
  int Make(Call call);
  void MakeInNextCallback(Call call) { call_in_callback_ = call; }
  // Ends every login, upgrade links too.
  void LogOutAll();

 private:
  int LogIn();
  int Stop(int (*stop)(int link_id));
  int SearchFiles();

  static void OnCallback();
  static void OnData(int link_id, int flag, const void* data, int size, void* user);

  static inline Application* current_ = nullptr;

  const std::string upload_path_;
  int login_id_ = 0;
  int link_id_ = 0;
  int upgrade_id_ = 0;
  std::set<int> stopped_;
  std::optional<Call> call_in_callback_;
};

}  // namespace pellix::fuzz
