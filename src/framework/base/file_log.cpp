#include "framework/base/file_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/socket.h"

namespace pellix {
namespace {

constexpr int kWritten = 0;
constexpr int kFiltered = -1;
constexpr int kFailed = -2;

constexpr int64_t kMsPerSecond = 1000;
constexpr char kLineTimePattern[] = "%04d-%02d-%02d %02d:%02d:%02d,%03d";
constexpr char kFileTimePattern[] = "%04d%02d%02d-%02d";
constexpr size_t kMaxFileName = 255;
constexpr size_t kMaxLineText = 4087;  // Without the line's end.
constexpr std::string_view kLineEnd = "\r\n";

// Callers log a failure and then go on to return its cause.
class ErrorKeeper {
 public:
  ~ErrorKeeper() {
    platform::SetLastSocketError(socket_error_);
    errno = errno_;
  }

 private:
  const int errno_ = errno;
  const int socket_error_ = platform::LastSocketError();
};

}  // namespace

void CFileLog::SetPathPrefix(const char* prefix) {
  if (!prefix) return;
  const CAutoCritSec guard(lock_);
  prefix_ = prefix;
  has_prefix_ = !prefix_.empty();
}

void CFileLog::SetOutputs(int module, int level, int outputs) {
  if (InTable(module, level)) outputs_[module][level] = outputs;
}

bool CFileLog::HasDestination(int outputs) const {
  return has_prefix_ && ((outputs & (kLogToConsole | kLogToFile)) != 0 || ActiveSink(outputs));
}

INetLog* CFileLog::ActiveSink(int outputs) const {
  INetLog* const sink = sink_;
  return (outputs & kLogToSink) != 0 && sink && sink->IsEnabled() ? sink : nullptr;
}

int CFileLog::WriteLog(int module, int level, const char* format, ...) noexcept {
  const ErrorKeeper errors;
  const uint32_t thread = platform::ThreadId();
  if (writer_ == thread || !IsEnabled(module, level)) return kFiltered;

  const CAutoCritSec guard(lock_);
  writer_ = thread;
  int result = kWritten;
  std::va_list arguments;
  va_start(arguments, format);
  try {
    const int64_t now_ms = platform::CalendarSeconds() * kMsPerSecond;
    Deliver(module, level, now_ms, FormatLine(module, level, now_ms, format, arguments));
  } catch (...) {
    file_.Close();
    result = kFailed;
  }
  va_end(arguments);
  writer_ = kNoWriter;
  return result;
}

std::string_view CFileLog::FormatLine(int module, int level, int64_t calendar_ms,
                                      const char* format, std::va_list arguments) {
  static_assert(kMaxLineText + kLineEnd.size() <= sizeof line_);
  size_t length = std::snprintf(line_, sizeof line_, "[%d-%d]%s", module, level,
                                FormatTime(calendar_ms, kLineTimePattern).c_str());
  length += std::max(0, std::vsnprintf(line_ + length, sizeof line_ - length, format, arguments));
  length = std::min(length, kMaxLineText);
  length += kLineEnd.copy(line_ + length, kLineEnd.size());
  return {line_, length};
}

void CFileLog::Deliver(int module, int level, int64_t calendar_ms, std::string_view line) {
  const int outputs = outputs_[module][level];
  if (outputs & kLogToConsole) std::fwrite(line.data(), 1, line.size(), stdout);
  if (INetLog* sink = ActiveSink(outputs)) {
    sink->Log(static_cast<uint32_t>(calendar_ms / kMsPerSecond), module, level, line);
  }
  if (outputs & kLogToFile) WriteToFile(calendar_ms, line);
}

void CFileLog::WriteToFile(int64_t calendar_ms, std::string_view line) {
  std::string name = prefix_ + FormatTime(calendar_ms, kFileTimePattern) + ".log";
  if (name.size() > kMaxFileName) name.resize(kMaxFileName);

  if (name != file_name_) {
    file_name_ = std::move(name);
    file_.Close();
  } else if (file_ && line_count_ >= kMaxLinesPerFile) {
    file_.Close();
    platform::RenameFile(file_name_, file_name_ + ".old");
  } else if (!platform::PathExists(file_name_)) {
    file_.Close();
  }

  if (!file_) {
    file_ = platform::File::Open(file_name_, platform::File::Mode::kAppendOrCreate);
    line_count_ = 0;
  }
  if (file_) file_.Write(line.data(), line.size());
  ++line_count_;
}

std::string CFileLog::FormatTime(int64_t calendar_ms, const char* pattern) {
  constexpr int kMinFields = 3;
  constexpr int kMaxFields = 7;
  constexpr int kTmBaseYear = 1900;
  constexpr size_t kMaxText = 64;

  const std::string_view view = pattern;
  const auto fields = std::count(view.begin(), view.end(), '%');
  if (fields < kMinFields || fields > kMaxFields) return {};
  const std::optional<std::tm> time = platform::LocalTime(calendar_ms / kMsPerSecond);
  if (!time) return {};
  char text[kMaxText];
  std::snprintf(text, sizeof text, pattern, time->tm_year + kTmBaseYear, time->tm_mon + 1,
                time->tm_mday, time->tm_hour, time->tm_min, time->tm_sec,
                static_cast<int>(calendar_ms % kMsPerSecond));
  return text;
}

}  // namespace pellix
