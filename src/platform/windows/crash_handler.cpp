#include "platform/crash_handler.h"

#include <utility>

#include "client/windows/handler/exception_handler.h"

namespace pellix::platform {
namespace {

using google_breakpad::ExceptionHandler;

ExceptionHandler* handler = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER own_filter = nullptr;

// A written dump counts as handled; a failed one leaves the crash to the next handler.
bool CrashDumpDoneCallback(const wchar_t* /*dump_path*/, const wchar_t* /*dump_id*/,
                           void* /*context*/, EXCEPTION_POINTERS* /*exception*/,
                           MDRawAssertionInfo* /*assertion*/, bool succeeded) {
  return succeeded;
}

LPTOP_LEVEL_EXCEPTION_FILTER CurrentFilter() {
  const LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
  SetUnhandledExceptionFilter(filter);
  return filter;
}

}  // namespace

int InstallCrashHandler() {
  if (handler) return 0;
  handler = new ExceptionHandler(L"./", /*filter=*/nullptr, CrashDumpDoneCallback,
                                 /*callback_context=*/nullptr, ExceptionHandler::HANDLER_ALL);
  own_filter = CurrentFilter();
  return 0;
}

void RemoveCrashHandler() {
  if (!handler) return;
  const LPTOP_LEVEL_EXCEPTION_FILTER latest = CurrentFilter();
  delete std::exchange(handler, nullptr);
  // Breakpad has put back what it found, also over what the application has installed since.
  if (latest != own_filter) SetUnhandledExceptionFilter(latest);
}

}  // namespace pellix::platform
