// The application's process-wide callbacks. Any thread may set or read them.
#pragma once

#include <cstdint>

#include "framework/base/crit_sec.h"
#include "pellix/types.h"

namespace pellix {

// A record that is always read and written whole, so that a callback never meets the user value
// of another.
template <class Record>
class Registration {
 public:
  void Set(const Record& record) {
    const CAutoCritSec guard(lock_);
    record_ = record;
  }

  Record Get() const {
    const CAutoCritSec guard(lock_);
    return record_;
  }

 private:
  mutable CCritSec lock_;
  Record record_{};
};

struct StatusReceiver {
  PellixStatusCallback callback = nullptr;
  int64_t user1 = 0;
  void* user2 = nullptr;
};

struct AlarmReceiver {
  uint32_t address = 0;  // Host order. With the port, what a subscription tells the recorder.
  uint16_t port = 0;
  PellixAlarmCallback callback = nullptr;
  void* user = nullptr;
};

struct SearchReceiver {
  PellixSearchCallback callback = nullptr;
  void* user = nullptr;
};

// Stored for the application; nothing in the library reads it.
struct DebugLogReceiver {
  int32_t value = 0;
  int32_t value2 = 0;
};

struct Registrations {
  // The device manager's set. It exists before the runtime starts and after it has stopped.
  static Registrations& Get();

  Registration<StatusReceiver> status;
  Registration<AlarmReceiver> alarm;
  Registration<SearchReceiver> search;
  Registration<DebugLogReceiver> debug_log;
};

}  // namespace pellix
