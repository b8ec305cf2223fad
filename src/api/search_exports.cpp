#include "api/export_call.h"
#include "pellix/search.h"
#include "sdk/runtime/sdk_cpp.h"

using namespace pellix;

int PELLIX_CALL Pellix_StartSearchNvr(PellixSearchCallback callback, void* user) {
  const auto start = [&] { return CSdkCpp::StartSearchNvr(callback, user); };
  return RunExport(__func__, true, start, /*result_when_stopped=*/ERR_SEARCH_CONNECT_FAILED);
}

int PELLIX_CALL Pellix_StopSearchNvr() {
  const auto stop = [] {
    CSdkCpp::StopSearchNvr();
    return 0;
  };
  return RunExport(__func__, true, stop, /*result_when_stopped=*/0);
}
