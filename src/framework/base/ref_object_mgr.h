// A registry of counted objects by id.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "framework/base/crit_sec.h"
#include "framework/base/file_log.h"
#include "framework/base/ref_counter.h"

namespace pellix {

// Each entry holds a reference of its own, so a lookup can never meet an object that is on its way
// to its pool. No reference is dropped under the lock. Any thread may call any operation.
template <class Key, class T>
class IRefObjectMgr {
 public:
  // Replaces whatever was stored under the object's id.
  void AddPoint(RefPtr<T> object) {
    LOG_INFO("%p----add ref object =%p, id=%d, ref=%d", Address(this), Address(object.get()),
             static_cast<int>(object->GetId()), object->GetRefCount());
    const CAutoCritSec guard(lock_);
    std::swap(objects_[object->GetId()], object);
  }

  RefPtr<T> GetPoint(Key id) const {
    const CAutoCritSec guard(lock_);
    const auto entry = objects_.find(id);
    return entry == objects_.end() ? nullptr : entry->second;
  }

  // Gives up the registry's reference, once: a repeated call, or one for an object whose id has
  // passed to another, changes nothing and returns false.
  bool RealsePoint(const CRefObjID<Key>& object) {
    RefPtr<T> released;
    const CAutoCritSec guard(lock_);
    const auto entry = objects_.find(object.GetId());
    if (entry == objects_.end()) return false;
    T* const stored = entry->second.get();
    if (stored != &object) {
      LOG_INFO("%p----remove ref object =%p, id=%d, ref=%d", Address(this), Address(stored),
               static_cast<int>(entry->first), stored->GetRefCount());
      return false;
    }
    LOG_INFO("%p----destroy ref object =%p, id=%d, ref=%d", Address(this), Address(stored),
             static_cast<int>(entry->first), stored->GetRefCount());
    released = std::move(entry->second);
    objects_.erase(entry);
    return true;
  }

  // In id order.
  template <class Predicate>
  std::vector<RefPtr<T>> Select(Predicate wanted) const {
    std::vector<RefPtr<T>> selected;
    const CAutoCritSec guard(lock_);
    for (const auto& [id, object] : objects_) {
      if (wanted(*object)) selected.push_back(object);
    }
    return selected;
  }

  std::vector<RefPtr<T>> GetAll() const {
    return Select([](const T&) { return true; });
  }

  void ClearAll() {
    std::map<Key, RefPtr<T>> released;
    const CAutoCritSec guard(lock_);
    released.swap(objects_);
    for (const auto& [id, object] : released) {
      LOG_INFO("%p----delete ref object =%p, id=%d", Address(this), Address(object.get()),
               static_cast<int>(id));
    }
  }

 private:
  mutable CCritSec lock_;
  std::map<Key, RefPtr<T>> objects_;
};

}  // namespace pellix
