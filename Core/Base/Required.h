#pragma once
// A function a composition must be given: no default, no null. A structure
// of them, built with designated initializers, doesn't compile with one
// left out.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <type_traits>
#include <utility>

namespace pictrove {

template <class Signature>
class Required;

template <class Result, class... Arguments>
class Required<Result(Arguments...)> {
 public:
  template <class Callable>
    requires(std::is_invocable_r_v<Result, Callable&, Arguments...> &&
             !std::is_same_v<std::remove_cvref_t<Callable>, Required>)
  Required(Callable callable) : function_(std::move(callable)) {
    // An empty std::function or a null function pointer is no function.
    if (!function_) {
      std::fputs("A required function was given empty.\n", stderr);
      std::abort();
    }
  }
  Required(std::nullptr_t) = delete;

  Result operator()(Arguments... arguments) const { return function_(std::forward<Arguments>(arguments)...); }

 private:
  std::function<Result(Arguments...)> function_;
};

}  // namespace pictrove
