// Where connections come from and go back to, and the registry of those that are open.
#pragma once

#include <memory>
#include <utility>

#include "framework/base/locked_time_object_pool.h"
#include "framework/base/ref_object_mgr.h"
#include "framework/base/singleton.h"
#include "framework/net/connection.h"

namespace pellix {

// Any thread.
class CConnectionObjectPool : public TLockedTimeObjectPool<CConnection>,
                              public ISingleton<CConnectionObjectPool> {
 public:
  static constexpr size_t kMaxIdle = 16;

  // It returns to the pool with its last reference.
  RefPtr<CConnection> GetFreeConnection() {
    Count(kConnGetCnt);
    return RefPtr(GetObject().release());
  }

  void ReleaseConnection(std::unique_ptr<CConnection> connection) {
    Count(kConnReuseCnt);
    FreeObject(std::move(connection));
  }

  void Recycle() { Trim(kMaxIdle); }
};

// By socket number, from a connection's Init until its EVENT_AFTER_CONNECTION_CLOSE.
class CConnMgr : public IRefObjectMgr<int, CConnection>, public ISingleton<CConnMgr> {};

}  // namespace pellix
