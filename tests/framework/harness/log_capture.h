// Collects the library's log lines of every level for as long as it lives.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/file_log.h"

namespace pellix::test {

// Sends every level to the sink, and nowhere else.
inline void LogOnlyTo(INetLog* sink) {
  CFileLog& log = CFileLog::Instance();
  log.SetPathPrefix("unused-");
  for (int level = kLogFatal; level <= kLogTrace; ++level) {
    log.SetOutputs(kLibraryLogModule, level, sink ? kLogToSink : 0);
  }
  log.SetSink(sink);
}

class LogCapture final : public INetLog {
 public:
  LogCapture() { LogOnlyTo(this); }
  ~LogCapture() override { LogOnlyTo(nullptr); }

  // How many lines contain the text.
  size_t Count(std::string_view text) const {
    const std::lock_guard guard(mutex_);
    return std::count_if(lines_.begin(), lines_.end(),
                         [&](const std::string& line) { return line.find(text) != line.npos; });
  }

 private:
  bool IsEnabled() override { return true; }
  void Log(uint32_t, uint32_t, uint32_t, std::string_view text) override {
    const std::lock_guard guard(mutex_);
    lines_.emplace_back(text);
  }

  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace pellix::test
