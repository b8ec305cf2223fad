// A callable that is borrowed, not owned.
#pragma once

#include <type_traits>

namespace pellix {

template <class Signature>
class FunctionRef;

// Lets an ordinary function take a lambda. Unlike std::function it never allocates, so an export
// can make one before it has entered its catch-all. It is valid as long as the lambda, which for a
// temporary is until the end of the statement.
template <class Result, class... Args>
class FunctionRef<Result(Args...)> {
 public:
  FunctionRef() = default;

  template <class Callable,
            class = std::enable_if_t<std::is_invocable_r_v<Result, const Callable&, Args...>>>
  FunctionRef(const Callable& callable)
      : callable_(&callable), invoke_([](const void* erased, Args... args) -> Result {
          return (*static_cast<const Callable*>(erased))(args...);
        }) {}

  explicit operator bool() const { return invoke_ != nullptr; }
  Result operator()(Args... args) const { return invoke_(callable_, args...); }

 private:
  const void* callable_ = nullptr;
  Result (*invoke_)(const void*, Args...) = nullptr;
};

}  // namespace pellix
