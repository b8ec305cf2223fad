// What a login keeps between calls: results that are read in pages, and a downloaded small file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "NvrConfig.pb.h"
#include "framework/base/crit_sec.h"
#include "framework/base/singleton.h"

namespace pellix {

// Allocated with malloc, because the application gives it back through Pellix_FreeBuffer.
struct SmallFile {
  struct Free {
    void operator()(void* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<void, Free> data;
  size_t size = 0;
};

// The entries of one search, in the order in which they are handed out. Any thread.
template <class Entry>
class ResultSet {
 public:
  void Replace(std::deque<Entry> entries) {
    const CAutoCritSec guard(lock_);
    entries_.swap(entries);
  }

  void Clear() { Replace({}); }

  // Shows the first entry to `take`, and removes it when that returns true. False when empty.
  template <class Take>
  bool OfferFirst(Take take) {
    const CAutoCritSec guard(lock_);
    if (entries_.empty()) return false;
    if (take(std::as_const(entries_.front()))) entries_.pop_front();
    return true;
  }

 private:
  CCritSec lock_;
  std::deque<Entry> entries_;
};

// Any thread.
class LoginState {
 public:
  static constexpr size_t kMaxSmallFileSize = 10 * 1024 * 1024;

  ResultSet<NvrMsg::FileInfo>& files() { return files_; }
  ResultSet<NvrMsg::NvrSysLog>& logs() { return logs_; }
  ResultSet<NvrMsg::NvrAlarmLog>& alarm_logs() { return alarm_logs_; }

  // Refuses an empty or oversized file, and any file between a take and the next clear.
  bool StoreSmallFile(std::string_view bytes);
  SmallFile TakeSmallFile();
  void ClearSmallFile();

 private:
  ResultSet<NvrMsg::FileInfo> files_;
  ResultSet<NvrMsg::NvrSysLog> logs_;
  ResultSet<NvrMsg::NvrAlarmLog> alarm_logs_;

  CCritSec small_file_lock_;
  SmallFile small_file_;
  bool small_file_taken_ = false;
};

// Any thread. A state outlives its removal for as long as a caller holds it.
class LoginStateRegistry : public ISingleton<LoginStateRegistry> {
 public:
  std::shared_ptr<LoginState> GetOrCreate(uint32_t id);
  std::shared_ptr<LoginState> Find(uint32_t id);
  bool Remove(uint32_t id);
  void Clear();
  static void Destroy() { SetInstance(nullptr); }

 private:
  CCritSec lock_;
  std::map<uint32_t, std::shared_ptr<LoginState>> entries_;
};

// The state of a login or link that is open. Any other id gets an empty state that is not kept,
// so that calls with stale ids leave nothing behind.
std::shared_ptr<LoginState> StateOf(uint32_t id);

}  // namespace pellix
