#include <cstdint>
#include <utility>

#include "api/export_call.h"
#include "api/library_state.h"
#include "framework/base/file_log.h"
#include "pellix/library.h"
#include "sdk/runtime/registrations.h"
#include "sdk/runtime/sdk_cpp.h"

using namespace pellix;

namespace {

// The codes of Pellix_GetErrMsg, which are no result codes.
constexpr int kErrMsgNoError = 1981;
constexpr int kErrMsgNoBuffer = 22;
constexpr int kErrMsgTooLong = 34;

int SetAlarmReceiver(const char* name, PellixAlarmCallback callback, void* user) {
  // Alarms arrive on the command link, so the address and port that recorders are told are nominal.
  constexpr uint32_t kLoopback = 0x7F000001;
  return RunWithoutRuntime(name, true, [&] {
    Registrations::Get().alarm.Set({kLoopback, /*port=*/0, callback, user});
    return 0;
  });
}

}  // namespace

int PELLIX_CALL Pellix_Initate() { return StartLibrary(); }

int PELLIX_CALL Pellix_Clear() {
  ClearLibrary();
  return 0;
}

int PELLIX_CALL Pellix_InitLog(const char* prefix, int consoleLevel, int fileLevel) {
  return RunWithoutRuntime(__func__, true, [&] {
    CFileLog& log = CFileLog::Instance();
    log.SetPathPrefix(prefix);
    for (int level = 0; level < CFileLog::kLevels; ++level) {
      const int outputs =
          (level <= consoleLevel ? kLogToConsole : 0) | (level <= fileLevel ? kLogToFile : 0);
      log.SetOutputs(kGeneralLogModule, level, outputs);
      log.SetOutputs(kLibraryLogModule, level, outputs);
    }
    return 0;
  });
}

int PELLIX_CALL Pellix_SetReqTimeOut(unsigned milliseconds) {
  g_nReqTimeOut = milliseconds;
  return 0;
}

int PELLIX_CALL Pellix_GetErrMsg(int code, char* buffer, unsigned size) {
  if (!buffer || size == 0) return kErrMsgNoBuffer;
  const char* const text = code == kErrMsgNoError ? "No Error!" : "Unknown Error !";
  buffer[0] = '\0';
  return CopyOut(text, buffer, &size) == 0 ? 0 : kErrMsgTooLong;
}

int PELLIX_CALL Pellix_ExceptionCallBack(int /*reserved*/, int user1Low, int user1High,
                                         PellixStatusCallback callback, void* user2) {
  return RunWithoutRuntime(__func__, true, [&] {
    const auto user1 = static_cast<int64_t>(JoinHalves(user1Low, user1High));
    Registrations::Get().status.Set({callback, user1, user2});
    return 0;
  });
}

int PELLIX_CALL Pellix_ListenStart(PellixAlarmCallback callback, void* user) {
  return SetAlarmReceiver(__func__, callback, user);
}

int PELLIX_CALL Pellix_ListenStop() { return SetAlarmReceiver(__func__, nullptr, nullptr); }

int PELLIX_CALL Pellix_SetVideoNoQrxHeadFrameCallBack(PellixFrameCallback callback) {
  g_pfnNoQrxHeadFrameCallBack = callback;
  return 0;
}

int PELLIX_CALL Pellix_FreeBuffer(void** buffer) {
  if (buffer) SmallFile::Free()(std::exchange(*buffer, nullptr));
  return 0;
}
