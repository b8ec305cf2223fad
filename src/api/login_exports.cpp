#include <cstdint>
#include <new>

#include "api/export_call.h"
#include "pellix/login.h"
#include "sdk/runtime/sdk_cpp.h"
#include "sdk/session/login_state.h"

using namespace NvrMsg;
using namespace pellix;

namespace {

constexpr uint32_t kClientVersion = 0x01000000;

// An optional output of the login, for which a short buffer is no failure.
bool OfferJson(const Message& message, char* out, unsigned* io_len) {
  return !io_len || CopyJsonOut(&message, out, io_len) != ERR_JSON_CONVERT;
}

}  // namespace

int PELLIX_CALL Pellix_Login(const char* json, int* loginID, char* rightOut, unsigned* rightLen,
                             char* capOut, unsigned* capLen) {
  return RunExport(__func__, json && loginID, [&] {
    ReqClientLogin request;
    if (!json2pb(request, json, Bytes::kBase64)) return ERR_JSON_CONVERT;
    request.set_nclientversion(kClientVersion);

    AckClientLogin reply;
    int id = 0;
    const int result = CSdkCpp::SdkLoginAuto(request, &reply, &id);
    if (id == 0) return result;

    // Without its id the application could never end this login.
    const auto abandon = [id](int code) {
      Pellix_Logout(id);
      return code;
    };
    try {
      StateOf(id);
    } catch (const std::bad_alloc&) {
      return abandon(ERR_NEW_FAILED);
    }
    if (!OfferJson(reply.right(), rightOut, rightLen) ||
        !OfferJson(reply.nvr_cap(), capOut, capLen)) {
      return abandon(ERR_JSON_CONVERT);
    }
    *loginID = id;
    return 0;
  });
}

int PELLIX_CALL Pellix_Logout(int loginID) {
  return RunExport(__func__, true, [&] {
    LoginStateRegistry::Instance().Remove(loginID);
    return CSdkCpp::SdkLogout(loginID);
  });
}

int PELLIX_CALL Pellix_NewDataLink(int loginID, int* linkID) {
  return RunExport(__func__, loginID != 0 && linkID, [&] {
    return HandOutLink([&](int* id) { return CSdkCpp::SdkGetDataLink(loginID, id); }, linkID);
  });
}

int PELLIX_CALL Pellix_FreeDataLink(int linkID) {
  const auto close = [&] {
    LoginStateRegistry::Instance().Remove(linkID);
    CSdkCpp::SdkFreeDataLink(linkID);
    return 0;
  };
  return RunExport(__func__, true, close, /*result_when_stopped=*/0);
}
