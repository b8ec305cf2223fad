// Named pools of links, from which every closed connection is removed. Nothing in the library fills
// one.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>

#include "framework/base/crit_sec.h"
#include "framework/base/singleton.h"
#include "framework/module/base_module.h"

namespace pellix {

// Any thread.
class CLinkPoolModule final : public CBaseModule, public ISingleton<CLinkPoolModule> {
 public:
  // Link ids by socket.
  struct LinkPool {
    std::string name;
    std::map<int, uint32_t> idle;
    std::map<int, uint32_t> busy;
  };

  CLinkPoolModule() : CBaseModule("CLinkPoolModule") {}

  int Init() override {
    HandleEvent(EVENT_CONNECTION_CLOSE, Own(&CLinkPoolModule::OnConnectionClose));
    return 0;
  }

  void UnInit() override {
    const CAutoCritSec guard(lock_);
    pools_.clear();
  }

  void AddPool(LinkPool pool) {
    const CAutoCritSec guard(lock_);
    pools_.push_back(std::move(pool));
  }

  std::list<LinkPool> GetPools() const {
    const CAutoCritSec guard(lock_);
    return pools_;
  }

 private:
  int OnConnectionClose(const Event& event) {
    const CAutoCritSec guard(lock_);
    for (LinkPool& pool : pools_) {
      if (pool.idle.erase(event.fd) != 0 || pool.busy.erase(event.fd) != 0) break;
    }
    return 0;
  }

  mutable CCritSec lock_;
  std::list<LinkPool> pools_;
};

}  // namespace pellix
