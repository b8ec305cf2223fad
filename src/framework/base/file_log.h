// The process-wide logger and the macros through which every line is written.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "framework/base/crit_sec.h"
#include "framework/base/singleton.h"
#include "platform/file.h"

// To MinGW's GCC, "printf" means Microsoft's formats; Clang knows no other name.
#ifdef __clang__
#define PELLIX_PRINTF printf
#else
#define PELLIX_PRINTF gnu_printf
#endif

namespace pellix {

constexpr int kLibraryLogModule = 8;
constexpr int kGeneralLogModule = 0;

enum LogLevel { kLogFatal, kLogError, kLogNotice, kLogInfo, kLogTrace };
enum LogOutput { kLogToConsole = 1, kLogToFile = 2, kLogToSink = 4 };

// A remote destination for log lines. It is called under the logger's lock; lines that it writes
// itself meanwhile are dropped.
class INetLog {
 public:
  virtual ~INetLog() = default;
  virtual bool IsEnabled() = 0;
  virtual void Log(uint32_t time, uint32_t module, uint32_t level, std::string_view text) = 0;
};

// Any thread may call any operation.
class CFileLog : public ISingleton<CFileLog> {
 public:
  static constexpr int kModules = 10;
  static constexpr int kLevels = 9;
  static constexpr int kMaxLinesPerFile = 50000;

  // Nothing is written anywhere while the prefix is empty. Null changes nothing.
  void SetPathPrefix(const char* prefix);
  // `outputs` is a combination of LogOutput values.
  void SetOutputs(int module, int level, int outputs);
  void SetSink(INetLog* sink) { sink_ = sink; }

  // Takes no lock.
  bool IsEnabled(int module, int level) const {
    if (!InTable(module, level)) return false;
    const int outputs = outputs_[module][level].load(std::memory_order_relaxed);
    return outputs != 0 && HasDestination(outputs);
  }

  // 0: written; -1: filtered out; -2: failed. Leaves errno and the last socket error as they were.
  [[gnu::format(PELLIX_PRINTF, 4, 5)]] int WriteLog(int module, int level, const char* format,
                                                    ...) noexcept;

  // `pattern` takes three to seven integers: year, month, day, hour, minute, second, millisecond.
  static std::string FormatTime(int64_t calendar_ms, const char* pattern);

 private:
  static constexpr uint32_t kNoWriter = 0;

  static bool InTable(int module, int level) {
    return module >= 0 && module < kModules && level >= 0 && level < kLevels;
  }
  bool HasDestination(int outputs) const;
  INetLog* ActiveSink(int outputs) const;

  // These three run under the lock.
  [[gnu::format(PELLIX_PRINTF, 5, 0)]] std::string_view FormatLine(int module, int level,
                                                                   int64_t calendar_ms,
                                                                   const char* format,
                                                                   std::va_list arguments);
  void Deliver(int module, int level, int64_t calendar_ms, std::string_view line);
  void WriteToFile(int64_t calendar_ms, std::string_view line);

  std::atomic<int> outputs_[kModules][kLevels] = {};
  std::atomic<bool> has_prefix_{false};
  std::atomic<INetLog*> sink_{nullptr};
  std::atomic<uint32_t> writer_{kNoWriter};  // The thread that is writing a line.

  CCritSec lock_;
  std::string prefix_;
  std::string file_name_;
  platform::File file_;
  int line_count_ = 0;
  char line_[4096];
};

// "Class::Method" out of a compiler's function signature; a plain name comes back as it is.
class OperationName {
 public:
  explicit OperationName(std::string_view signature) noexcept;
  const char* c_str() const { return text_; }

 private:
  char text_[96];
};

inline bool IsLogged(LogLevel level) {
  return CFileLog::Instance().IsEnabled(kLibraryLogModule, level);
}

// For "%p".
inline const void* Address(const void* object) { return object; }

}  // namespace pellix

// Writes "<name(line)>" and the text. The arguments are evaluated only when the level is on.
#define LOG_TO(module, name, level, format, ...)                                             \
  do {                                                                                       \
    ::pellix::CFileLog& log_ = ::pellix::CFileLog::Instance();                               \
    if (log_.IsEnabled(module, level)) {                                                     \
      log_.WriteLog(module, level, "<%s(%d)>" format, ::pellix::OperationName(name).c_str(), \
                    __LINE__, ##__VA_ARGS__);                                                \
    }                                                                                        \
  } while (false)

// For shared code that writes on behalf of the operation `name`.
#define LOG_AS(name, level, ...) LOG_TO(::pellix::kLibraryLogModule, name, level, __VA_ARGS__)
#define LOG_AT(level, ...) LOG_AS(__PRETTY_FUNCTION__, level, __VA_ARGS__)

#define LOG_FATAL(...) LOG_AT(::pellix::kLogFatal, " fatal:" __VA_ARGS__)
#define LOG_ERROR(...) LOG_AT(::pellix::kLogError, " error:" __VA_ARGS__)
#define LOG_NOTICE(...) LOG_AT(::pellix::kLogNotice, ":" __VA_ARGS__)
#define LOG_INFO(...) LOG_AT(::pellix::kLogInfo, ":" __VA_ARGS__)
#define LOG_TRACE(...) LOG_AT(::pellix::kLogTrace, ":" __VA_ARGS__)

// The console line with which a module reports its end.
#define PRINT_UNINIT() \
  std::printf("in %s %d\r\n", ::pellix::OperationName(__PRETTY_FUNCTION__).c_str(), __LINE__)
