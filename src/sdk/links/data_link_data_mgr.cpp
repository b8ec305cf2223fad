#include "sdk/links/data_link_data_mgr.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "framework/base/file_log.h"
#include "platform/process.h"

namespace pellix {

LinkRef CDataLinkDataMgr::TakeBySeq(uint32_t seq) {
  return Take(std::find_if(pending_.begin(), pending_.end(),
                           [seq](const LinkRef& link) { return link->GetId() == seq; }));
}

LinkRef CDataLinkDataMgr::PopFront() { return Take(pending_.begin()); }

LinkRef CDataLinkDataMgr::Take(std::list<LinkRef>::iterator entry) {
  if (entry == pending_.end()) return nullptr;
  LinkRef link = std::move(*entry);
  pending_.erase(entry);
  return link;
}

void CDataLinkDataMgr::OnTimeOut(IDataManager& /*worker*/, int64_t now) {
  pending_.remove_if([now](const LinkRef& link) {
    if (!link->IsTimeOut()) return false;
    link->slot().SetResult(ERR_WAIT_TIMEOUT);
    char line[128];
    std::snprintf(line, sizeof line, "---remove link clientID=%d, p=%p, timeout=%d,curTime=%d\r\n",
                  link->GetId(), Address(link.get()), static_cast<int>(link->GetDeadline()),
                  static_cast<int>(now));
    platform::DebuggerOutput(line);
    return true;
  });
}

}  // namespace pellix
