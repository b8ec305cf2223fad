#include "framework/base/singleton.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace pellix {
namespace {

using Destroy = void (*)();

// Neither the lock nor the list is a static object: both must work while those are being destroyed.
CCritSec& Lock() {
  alignas(CCritSec) static unsigned char storage[sizeof(CCritSec)];
  static CCritSec& lock = *new (storage) CCritSec;
  return lock;
}

std::vector<Destroy>* registered = nullptr;  // The oldest first; null when there is none.

Destroy TakeYoungest() {
  const CAutoCritSec guard(Lock());
  if (!registered || registered->empty()) {
    delete std::exchange(registered, nullptr);
    return nullptr;
  }
  const Destroy youngest = registered->back();
  registered->pop_back();
  return youngest;
}

}  // namespace

void RegisterSingleton(Destroy destroy) {
  const CAutoCritSec guard(Lock());
  if (!registered) registered = new std::vector<Destroy>;
  registered->erase(std::remove(registered->begin(), registered->end(), destroy),
                    registered->end());
  registered->push_back(destroy);
}

void DestroySingletons() {
  // One at a time and outside the lock: a destructor may bring another singleton back to life.
  while (const Destroy destroy = TakeYoungest()) destroy();
}

}  // namespace pellix
