// The recorder that the benchmark talks to. It does as little as it can, since every microsecond
// spent here would flatter the ratios.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace pellix::bench {

// The channel of a preview says what the peer sends.
enum Channel { kFloodChannel, kOneFrameChannel, kFleetChannel };

constexpr size_t kFloodFrameSize = 64 * 1024;
constexpr size_t kFleetFrameSize = 8 * 1024;
constexpr int kFleetFramesPerSecond = 25;
constexpr int kFleetSeconds = 10;

// A process of its own, on the CPUs that its creator has. Create it before any thread.
class Peer {
 public:
  Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer();

  uint16_t port() const { return port_; }

 private:
  uint16_t port_;
  pid_t process_;
};

}  // namespace pellix::bench
