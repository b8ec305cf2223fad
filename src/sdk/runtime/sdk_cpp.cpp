#include "sdk/runtime/sdk_cpp.h"

#include "sdk/runtime/sdk_main_frame.h"

namespace pellix {

std::atomic<uint32_t> g_nReqTimeOut{5000};
std::atomic<PellixFrameCallback> g_pfnNoQrxHeadFrameCallBack{nullptr};

CSdkCpp::CSdkCpp() { CSdkMainFrame::Instance(); }

}  // namespace pellix
