// Reference counting, and the handle through which every reference is held.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace pellix {

class CRefCounter {
 public:
  CRefCounter() = default;
  CRefCounter(const CRefCounter&) = delete;
  CRefCounter& operator=(const CRefCounter&) = delete;
  virtual ~CRefCounter() = default;

  // For log lines; it may change at any moment.
  int GetRefCount() const { return count_.load(std::memory_order_relaxed); }

 protected:
  // The last reference is gone. Pooled classes return to their pool here.
  virtual void OnRelease() { delete this; }

 private:
  template <class T>
  friend class RefPtr;

  void AddRef() { count_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) OnRelease();
  }

  std::atomic<int64_t> count_{0};
};

// A counted object with the key under which a registry holds it.
template <class Id>
class CRefObjID : public CRefCounter {
 public:
  Id GetId() const { return id_; }

 protected:
  void SetId(Id id) { id_ = id; }

 private:
  Id id_{};
};

template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  // `object` is new, fresh from its pool, or kept alive by another reference.
  explicit RefPtr(T* object) : object_(object) {
    if (object_) object_->CRefCounter::AddRef();
  }
  RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
  RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <class Derived>
  RefPtr(const RefPtr<Derived>& other) : RefPtr(other.get()) {}
  RefPtr& operator=(RefPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~RefPtr() {
    if (object_) object_->CRefCounter::Release();
  }

  T* get() const { return object_; }
  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace pellix
