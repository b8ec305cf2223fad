// One preview, playback, download or talk, and the checks on its callbacks.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace pellix::stress {

struct StreamContext;
struct StreamKind;

// Any thread, a callback's too.
class Stream {
 public:
  // Runs inside each data callback.
  using Reaction = std::function<void(Stream& stream)>;

  // Of a random kind. It lives at least until its Release.
  static std::shared_ptr<Stream> Create(Reaction reaction);

  void Start(int login_id);
  void Seek();
  void Stop();
  // The library has promised that no data callback is running or will start: frees their context.
  void Release();

  // Switches between the links' data callbacks and the global frame callback.
  static void UseFrameCallback(bool use);
  // Whether each started playback has had one end callback, and no other link has had any.
  static bool AreEndsBalanced();
  // From now on nothing is freed, since a stop waits for nothing while the library is cleared.
  static void ExpectClear();

 private:
  friend struct StreamContext;

  explicit Stream(Reaction reaction);

  const StreamKind& kind_;
  const int token_;
  const Reaction reaction_;
  std::atomic<int> id_{0};  // 0 until the start or a callback has told it.
  std::atomic<bool> sought_{false};
  std::atomic<StreamContext*> context_{nullptr};
  std::atomic<std::thread::id> released_by_{};
};

}  // namespace pellix::stress
