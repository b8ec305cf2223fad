// What the process holds, for finding leaks that Pellix_Clear would tidy away.
#pragma once

#include <cstddef>

namespace pellix::stress {

size_t CountDescriptors();
size_t CountThreads();
// Allocated and not yet freed.
size_t HeapBytes();

}  // namespace pellix::stress
