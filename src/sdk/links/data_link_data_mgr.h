// The data links that were asked for on one command link and have not been answered yet.
#pragma once

#include <cstdint>
#include <list>

#include "framework/module/thread_mod_data.h"
#include "sdk/session/data_link_data.h"

namespace pellix {

// Guarded by the lock of the module that owns it.
class CDataLinkDataMgr : public CBaseThreadModData {
 public:
  void Add(CDataLinkData& link) { pending_.emplace_back(&link); }
  // Null when there is none. The request for a link goes out with the link's id as its seq.
  LinkRef TakeBySeq(uint32_t seq);
  LinkRef PopFront();

  // Gives up the links whose deadline has passed.
  void OnTimeOut(IDataManager& worker, int64_t now) override;

 private:
  LinkRef Take(std::list<LinkRef>::iterator entry);

  std::list<LinkRef> pending_;
};

}  // namespace pellix
