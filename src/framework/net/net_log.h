// Forwards log lines to recorders.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "framework/base/crit_sec.h"
#include "framework/base/file_log.h"
#include "framework/base/singleton.h"
#include "framework/module/connection_interface.h"

namespace pellix {

// Any thread. Nothing in the library attaches it to the logger or gives it a connection.
class CNetLog final : public INetLog, public ISingleton<CNetLog> {
 public:
  bool IsEnabled() override;
  void Log(uint32_t time, uint32_t module, uint32_t level, std::string_view text) override;

  // False when every slot is taken.
  bool AddSink(IConnection& connection);
  // False when no slot holds that socket.
  bool RemoveSink(int fd);

 private:
  CCritSec lock_;
  std::array<ConnectionRef, 6> sinks_;
};

}  // namespace pellix
