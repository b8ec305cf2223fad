// Where a connection collects received bytes until whole packets can be cut from them.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "framework/module/msg_package.h"

namespace pellix {

// One thread at a time.
class CLineBuffer {
 public:
  // Holds the largest datagram.
  static constexpr size_t kInitialCapacity = 0x10000;
  static constexpr size_t kMaxCapacity = PacketHeader::kMaxTotalLength;

  std::string_view PeekData() const { return {buffer_.get() + read_, DataLen()}; }
  size_t DataLen() const { return write_ - read_; }
  // False, and the buffer is emptied, for more than there is.
  bool Consume(size_t length);

  char* WriteSpace() { return buffer_.get() + write_; }
  size_t FreeTail() const { return capacity_ - write_; }
  size_t FreeTotal() const { return capacity_ - DataLen(); }
  size_t Capacity() const { return capacity_; }
  bool CommitWrite(size_t length);

  // Makes room for `length` more bytes: by moving the unread ones to the front if that is enough,
  // else by at least doubling. False beyond kMaxCapacity, or without memory.
  bool EnsureFree(size_t length);
  void Compact();
  bool Grow(size_t capacity);

  // Empties the buffer and gives back what it has grown by.
  void Reset();

 private:
  std::unique_ptr<char[]> buffer_{new char[kInitialCapacity]};
  size_t capacity_ = kInitialCapacity;
  size_t read_ = 0;
  size_t write_ = 0;
};

}  // namespace pellix
