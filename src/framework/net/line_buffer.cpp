#include "framework/net/line_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace pellix {

bool CLineBuffer::Consume(size_t length) {
  const size_t unread = DataLen();
  if (length < unread) {
    read_ += length;
  } else {
    read_ = write_ = 0;
  }
  return length <= unread;
}

bool CLineBuffer::CommitWrite(size_t length) {
  if (length > FreeTail()) return false;
  write_ += length;
  return true;
}

bool CLineBuffer::EnsureFree(size_t length) {
  if (FreeTail() >= length) return true;
  if (FreeTotal() >= length) {
    Compact();
    return true;
  }
  return Grow(std::max(DataLen() + length, std::min(2 * capacity_, kMaxCapacity)));
}

void CLineBuffer::Compact() {
  std::memmove(buffer_.get(), buffer_.get() + read_, DataLen());
  write_ -= std::exchange(read_, 0);
}

bool CLineBuffer::Grow(size_t capacity) {
  if (capacity > kMaxCapacity || capacity <= DataLen()) return false;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[capacity]);
  if (!buffer) return false;
  std::memcpy(buffer.get(), buffer_.get() + read_, DataLen());
  write_ -= std::exchange(read_, 0);
  buffer_ = std::move(buffer);
  capacity_ = capacity;
  return true;
}

void CLineBuffer::Reset() {
  read_ = write_ = 0;
  if (capacity_ != kInitialCapacity) Grow(kInitialCapacity);
}

}  // namespace pellix
