#include "api/export_call.h"

#include <string>

#include "api/library_state.h"
#include "framework/base/file_log.h"

namespace pellix {
namespace {

int Finish(const ExportScope& scope, const char* name, Outcome outcome) noexcept {
  try {
    if (outcome.logged && scope.usable()) {
      LOG_AS(name, kLogError, " error:last error:%d", outcome.code);
    }
  } catch (...) {
    // No memory for a logger; the caller still learns the result.
  }
  return outcome.code;
}

Outcome Attempt(ExportWork work) noexcept {
  try {
    return work();
  } catch (...) {
    return ERR_NEW_FAILED;
  }
}

}  // namespace

int RunExport(const char* name, bool arguments_valid, ExportWork work,
              int result_when_stopped) noexcept {
  const ExportScope scope;
  if (!arguments_valid) return Finish(scope, name, ERR_INVALID_ARG);
  return Finish(scope, name, scope.running() ? Attempt(work) : result_when_stopped);
}

int RunWithoutRuntime(const char* name, bool arguments_valid, ExportWork work) noexcept {
  const ExportScope scope;
  if (!arguments_valid) return Finish(scope, name, ERR_INVALID_ARG);
  return Finish(scope, name, scope.usable() ? Attempt(work) : ERR_NO_CONNECTION);
}

int CopyOut(std::string_view text, char* out, unsigned* io_len) {
  if (!out || text.size() >= *io_len) {
    *io_len = static_cast<unsigned>(text.size() + 1);
    return ERR_BUFFER_TOO_SMALL;
  }
  out[text.copy(out, text.size())] = '\0';
  *io_len = static_cast<unsigned>(text.size());
  return 0;
}

int CopyJsonOut(const Message* message, char* out, unsigned* io_len, Bytes bytes) {
  if (!message) return ERR_ACK_NO_DATA;
  const std::string text = pb2json(*message, bytes);
  return text.empty() ? ERR_JSON_CONVERT : CopyOut(text, out, io_len);
}

int HandOutLink(FunctionRef<int(int* link_id)> open, int* link_id) {
  int opened = 0;
  const int result = open(&opened);
  if (opened == 0) return result;
  *link_id = opened;
  return 0;
}

}  // namespace pellix
