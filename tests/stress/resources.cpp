/*
 * Measures what the process holds: descriptors and threads as entries of folders in /proc/self,
 * and the heap through the sanitizer's allocator or else through glibc.
 */
#include "stress/resources.h"

#include <malloc.h>

#include <filesystem>

// There only under a sanitizer, whose allocator replaces the system's.
extern "C" [[gnu::weak]] size_t __sanitizer_get_current_allocated_bytes();

namespace pellix::stress {
namespace {

// Listing /proc/self/fd opens a descriptor that is counted too, the same in every call, so
// comparisons hold.
size_t CountEntries(const char* folder) {
  return std::distance(std::filesystem::directory_iterator(folder), {});
}

}  // namespace

size_t CountDescriptors() { return CountEntries("/proc/self/fd"); }

size_t CountThreads() { return CountEntries("/proc/self/task"); }

size_t HeapBytes() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

}  // namespace pellix::stress
