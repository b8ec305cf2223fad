// What surrounds the work of every export: the library's state, the catch-all, the failure log line
// and the output-buffer rule.
#pragma once

#include <cstdint>
#include <string_view>

#include "api/function_ref.h"
#include "framework/base/result_codes.h"
#include "framework/base/utilities.h"
#include "json/json_convert.h"

namespace pellix {

// An export's result, and whether it gets the failure log line.
struct Outcome {
  Outcome(int result) : code(result), logged(result != 0) {}

  // For a result that is routine, such as the end of a result set, or has a log line of its own.
  static Outcome Unlogged(int result) {
    Outcome outcome(result);
    outcome.logged = false;
    return outcome;
  }

  int code;
  bool logged;
};

using ExportWork = FunctionRef<Outcome()>;

// Runs `work` for the export `name`, unless the arguments are invalid or the library is not
// running. Messages may be made only inside `work`: after Pellix_Clear protobuf is gone.
int RunExport(const char* name, bool arguments_valid, ExportWork work,
              int result_when_stopped = ERR_NO_CONNECTION) noexcept;

// For work that touches neither the runtime nor a message.
int RunWithoutRuntime(const char* name, bool arguments_valid, ExportWork work) noexcept;

// Copies `text` and a NUL and stores the length, or else stores the size that this takes and gives
// ERR_BUFFER_TOO_SMALL.
int CopyOut(std::string_view text, char* out, unsigned* io_len);

// The same for a message as JSON. A null one gives ERR_ACK_NO_DATA.
int CopyJsonOut(const Message* message, char* out, unsigned* io_len, Bytes bytes = Bytes::kBase64);

// For the operations that open a link: it is the id, not the result, that says whether they did.
int HandOutLink(FunctionRef<int(int* link_id)> open, int* link_id);

// Some exports take a 64-bit value as two arguments.
constexpr uint64_t JoinHalves(uint32_t low, uint32_t high) { return uint64_t{high} << 32 | low; }

}  // namespace pellix
