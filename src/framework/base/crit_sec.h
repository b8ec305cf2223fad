// The library's lock and its scope guard.
#pragma once

#include <mutex>

namespace pellix {

// Not recursive: no code calls out, to a module or to the application, while it holds one.
using CCritSec = std::mutex;
using CAutoCritSec = std::lock_guard<CCritSec>;

}  // namespace pellix
